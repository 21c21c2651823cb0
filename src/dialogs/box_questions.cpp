/*
 * Puts the dialogs' questions and messages into Qt message boxes over FParent, with titles taken
 * from the keyed texts and every text passed through QText. It also makes the buttons and labels
 * that the dialogs name by objectName, so the language file can reach them.
 */
#include "dialogs/box_questions.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "dialogs/apply_texts.h"

namespace orvane {

bool TBoxQuestions::AskYesNo(const std::string& text) {
  // Any answer but Yes, including closing the box, counts as No.
  return QMessageBox::question(FParent, QText(FTexts.Message("xMsgDlgConfirm")), QText(text)) ==
         QMessageBox::Yes;
}

void TBoxQuestions::ShowInfo(const std::string& text) {
  QMessageBox::information(FParent, QText(FTexts.Message("xMsgDlgInformation")), QText(text));
}

void TBoxQuestions::ShowError(const std::string& text) {
  QMessageBox::critical(FParent, QText(FTexts.Message("xMsgDlgError")), QText(text));
}

QPushButton* DialogButton(const char* name, const char* caption, QWidget* parent,
                          bool autoDefault) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(autoDefault);
  return button;
}

QLabel* DialogLabel(const char* name, const char* caption, QWidget* parent, QWidget* buddy) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setBuddy(buddy);
  return label;
}

}  // namespace orvane

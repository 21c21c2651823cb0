#pragma once
// The questions and messages of the dialogs as message boxes parented to the dialog, titled with
// the keyed texts "xMsgDlgConfirm", "xMsgDlgInformation" and "xMsgDlgError"; and the one way the
// dialogs make their named buttons and labels (named, so the language file reaches them).

#include "dialogs/code_page_dialog.h"

class QLabel;
class QPushButton;
class QWidget;

namespace orvane {

class TBoxQuestions : public TCodePageQuestions {
 public:
  // Neither is owned; both must outlive this object.
  TBoxQuestions(QWidget* parent, const TKeyedTexts& texts) : FParent(parent), FTexts(texts) {}
  bool AskYesNo(const std::string& text) override;
  void ShowInfo(const std::string& text) override;
  void ShowError(const std::string& text) override;

 private:
  QWidget* FParent;
  const TKeyedTexts& FTexts;
};

// A push button with objectName name. autoDefault off keeps Enter for the dialog's editors.
QPushButton* DialogButton(const char* name, const char* caption, QWidget* parent,
                          bool autoDefault = true);
// A label with objectName name over the control `buddy` (its hotkey focuses the control).
QLabel* DialogLabel(const char* name, const char* caption, QWidget* parent, QWidget* buddy);

}  // namespace orvane

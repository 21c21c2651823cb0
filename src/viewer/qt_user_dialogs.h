#pragma once
// The user dialogs of the desktop: Qt message boxes and file dialogs, parented to the main
// window and captioned from the keyed-text table.

#include <QString>
#include <memory>

#include "settings/keyed_texts.h"
#include "viewer/user_dialogs.h"

class QWidget;

namespace orvane {

// "Description|*.A;*.B" becomes "Description (*.a *.A *.b *.B)" (file names are case-sensitive
// here, so each pattern is offered in both cases).
QString QtFileFilter(const std::string& filter);

std::unique_ptr<TUserDialogs> MakeQtUserDialogs(QWidget* parent, const TKeyedTexts& texts);

}  // namespace orvane

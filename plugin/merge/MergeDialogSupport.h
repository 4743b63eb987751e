// Small pieces the merge dialogs share: their help links and bold group
// captions.
#pragma once

#include <initializer_list>

#include "controls/HyperLink.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

// A link to a help topic: the tooltip, underlined, the module's hand cursor.
void SetUpHelpLink(CHyperLink& link, const char* topic, const char* tooltip);
// Gives the controls a bold "Tahoma" font made from the first one's font.
void SetBoldFont(CDialog& dialog, CFont& font, std::initializer_list<int> ids);

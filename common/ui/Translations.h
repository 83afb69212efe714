#pragma once

class QTranslator;

namespace crm::ui {

// Loads Qt's own Chinese texts (the buttons of message boxes, the file dialogs, the context
// menus of text fields) into the running application: every program calls it right after
// creating its QApplication. Returns the installed translator, owned by the application, or
// null when the translations are not installed (Debian's qt6-translations-l10n); Qt's texts
// then stay English.
QTranslator* installQtTranslations();

} // namespace crm::ui

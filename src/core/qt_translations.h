#pragma once

// Qt's own texts (dialogs, buttons, the option parser) in Brazilian Portuguese.

class QTranslator;

namespace r20 {

// Loads them into `translator`: from the program itself where it carries them
// (the Windows build), else from Qt's installed translations. False when
// neither has them; Qt's texts then stay in English.
bool loadQtTranslations(QTranslator &translator);

} // namespace r20

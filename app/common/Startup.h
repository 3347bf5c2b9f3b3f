// What both window programs set up before they open their window.
#pragma once

class QCoreApplication;

// Qt's own texts (the fields' edit menu, the buttons of message boxes) in
// French, as the rest of the program, whatever the user's locale. False when
// Qt's French translations are not installed: the texts then stay English.
bool InstallFrenchQtTexts(QCoreApplication& app);

// Every recalculation builds a new engine whose arrays grow with the
// expression; memory the allocator returns to the system comes back as fresh
// pages, a fault each 4 KiB. Keeping what is freed for the next engine makes
// a keystroke in a very long expression two to four times quicker; the
// process keeps the memory its largest recalculation used.
void KeepFreedMemoryForReuse();

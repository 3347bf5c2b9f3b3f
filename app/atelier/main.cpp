// polonaise-atelier: the Atelier, a calculator window that shows the stack
// token by token and keeps every calculation.
#include <QApplication>
#include <QIcon>

#include "AtelierWindow.h"
#include "Unit1.h" // the calculator's own set-up: French Qt texts, memory kept for the next engine

int main(int argc, char* argv[]) {
  KeepFreedMemoryForReuse();
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("polonaise"));
  QApplication::setApplicationName(QStringLiteral("polonaise-atelier"));
  QApplication::setApplicationDisplayName(QStringLiteral("Polonaise — atelier"));
  QApplication::setDesktopFileName(QStringLiteral("polonaise-atelier"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("polonaise-atelier")));
  InstallFrenchQtTexts(app);

  atelier::TAtelierWindow window;
  window.show();
  return app.exec();
}

// The calculator program: one window, run until it is closed.
#include <QApplication>
#include <QIcon>

#include "Unit1.h"

int main(int argc, char* argv[]) {
  KeepFreedMemoryForReuse();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("polonaise"));
  QApplication::setApplicationDisplayName(QStringLiteral("Polonaise"));
  QApplication::setDesktopFileName(QStringLiteral("polonaise"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("polonaise")));
  InstallFrenchQtTexts(app);

  TForm1 Form1;
  Form1.show();
  return app.exec();
}

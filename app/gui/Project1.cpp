// The calculator program: one window, run until it is closed.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <string_view>

#include "common/Startup.h"
#include "gui/Unit1.h"

namespace {

// The literal is cut before "es (-platform" because the e would otherwise extend the hex escape.
constexpr char kHelp[] = "Usage : polonaise [OPTIONS]\n"
                         "\n"
                         "Ouvre la fen\xC3\xAAtre de la calculatrice en notation polonaise inverse : une\n"
                         "expression, les noms de ses variables et leurs valeurs ; chaque modification\n"
                         "calcule aussit\xC3\xB4t le r\xC3\xA9sultat.\n"
                         "\n"
                         "Options :\n"
                         "  --help     cette aide\n"
                         "  --version  la version\n"
                         "Les options de Qt sont accept\xC3\xA9"
                         "es (-platform, -display, -style...).\n"
                         "\n"
                         "Pour calculer sans fen\xC3\xAAtre : polonaise-cli --help\n"
                         "Voir aussi : man polonaise\n";

// --help and --version are answered before any display is opened; returns
// the exit status, or -1 for the window.
int HelpOrVersion(int argc, char** argv) {
  // The first of the two options found decides, wherever it stands; other arguments are passed
  // over, so "-style x --version" prints the version.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg != "--help" && arg != "--version") continue;
    if (arg == "--help")
      std::fputs(kHelp, stdout);
    else
      std::printf("polonaise %s\n", POLONAISE_VERSION);
    // stdout is buffered, so a failed write, to a full disk say, may show only at the flush; the
    // status is then 1.
    if (std::fflush(stdout) == 0) return 0;
    std::fputs("polonaise: \xC3\xA9"
               "criture de la sortie impossible\n",
               stderr);
    return 1;
  }
  return -1;
}

} // namespace

int main(int argc, char* argv[]) {
  if (const int status = HelpOrVersion(argc, argv); status >= 0) return status;
  // Comes before QApplication so that the allocations of Qt and the window already follow these
  // thresholds.
  KeepFreedMemoryForReuse();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("polonaise"));
  QApplication::setApplicationDisplayName(QStringLiteral("Polonaise"));
  QApplication::setDesktopFileName(QStringLiteral("polonaise"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("polonaise")));
  // Installed before the window is built, so that Qt texts looked up meanwhile are already French;
  // a failure is not fatal.
  InstallFrenchQtTexts(app);

  // Declared after app and so destroyed before it: a widget must not outlive the QApplication.
  TForm1 Form1;
  Form1.show();
  return app.exec();
}

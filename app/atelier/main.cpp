// polonaise-atelier: the Atelier, a calculator window that shows the stack
// token by token and keeps every calculation; or, with --export, the plot of
// an expression drawn into a file without a window.
#include <QApplication>
#include <QIcon>

#include <cstdio>

#include "AtelierWindow.h"
#include "CommandLine.h"
#include "common/Startup.h"

#if POLONAISE_ATELIER_TRACE
#include "Export.h"
#endif

namespace {

constexpr char kProgram[] = "polonaise-atelier";

int Complain(const QString& message, int status) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.toUtf8().constData());
  return status;
}

int Write(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  if (std::fflush(stdout) == 0) return 0;
  return Complain(QStringLiteral("écriture de la sortie impossible"), 1);
}

// Draws the plot on the offscreen platform: no display is needed, nor used
// when there is one.
int Export(const atelier::TCommandLine& line, char* program) {
#if POLONAISE_ATELIER_TRACE
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's notices (no runtime folder, say) are no business of a script: only
  // its errors are told, beside the export's own.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) Complain(message, 1);
  });
  int argc = 1;
  char* argv[] = {program, nullptr};
  QGuiApplication app(argc, argv);
  trace::PlotFileRequest request;
  request.expression = line.Expression;
  request.names = line.Names;
  request.values = line.Values;
  request.variable = line.Variable;
  request.range = {line.From, line.To};
  request.size = QSize(line.Width, line.Height);
  request.decimalComma = line.DecimalComma;
  request.extended = line.Extended;
  QString error;
  if (!trace::RenderPlotToFile(line.File, request, error)) return Complain(error, 1);
  return 0;
#else
  (void)line;
  (void)program;
  return Complain(QStringLiteral("construit sans le tracé (Qt SVG manquait) : --export impossible"), 1);
#endif
}

} // namespace

int main(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);
  const atelier::TCommandLine line = atelier::ParseCommandLine(arguments);
  switch (line.Mode) {
  case atelier::TCommandLine::TMode::Help:
    return Write(atelier::CommandLineHelp());
  case atelier::TCommandLine::TMode::Version:
    return Write(QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QStringLiteral(POLONAISE_VERSION)));
  case atelier::TCommandLine::TMode::Usage:
    return Complain(line.Error + QStringLiteral(" (--help pour l'aide)"), 2);
  case atelier::TCommandLine::TMode::Export:
    return Export(line, argv[0]);
  case atelier::TCommandLine::TMode::Window:
    break;
  }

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

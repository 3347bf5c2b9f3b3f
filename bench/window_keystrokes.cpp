// The calculator window with a very long expression: time of one keystroke
// (the field's edit, the recalculation it runs and the repaint that follows)
// and the processor time the window uses while it sits idle.
//   window_keystrokes [keys] [idle SECONDS] [LENGTH...]
// Without a mode both run; lengths default to 100000 and 1000000 characters.
// Run it on a real display (bench/window.sh starts one under Xvfb): the
// offscreen platform paints too, but the idle figure means most on xcb.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <polonaise/Polonaise_inverse.h>

#include "common/Startup.h"
#include "gui/Unit1.h"

namespace {

// "1 1 + 1 + ..." of at least Length characters: a valid expression, so every
// keystroke compiles and runs the whole of it.
QString LongExpression(qsizetype length) {
  QString text = QStringLiteral("1");
  text.reserve(length + 4);
  while (text.size() < length) text += QStringLiteral(" 1 +");
  return text;
}

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Lets every pending event run, the repaint requested by the last edit included.
void Settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

struct Window {
  TForm1 form;
  QWidget* expression = nullptr;

  explicit Window(const QString& text) {
    expression = form.findChild<QWidget*>(QStringLiteral("Edit1"));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "window not exposed\n");
    form.activateWindow();
    expression->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(expression, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(expression, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(expression, Qt::Key_End);
    Settle();
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Keystrokes(qsizetype length) {
  const QString text = LongExpression(length);

  // The engine's share: one recalculation of the same text, without the window.
  std::vector<double> engineMs;
  const std::string bytes = text.toLatin1().toStdString();
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer t;
    t.start();
    polonaise::TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    std::string result;
    if (engine.Compile(bytes, "x y")) engine.Evaluate("2 24", result);
    engineMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }

  QElapsedTimer setup;
  setup.start();
  Window window(text);
  const double pasteMs = static_cast<double>(setup.nsecsElapsed()) / 1e6;

  const auto time = [&](auto&& action) {
    QElapsedTimer t;
    t.start();
    action();
    Settle();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
  };
  std::vector<double> typedAtEnd, deletedAtEnd, typedAtStart, moves;
  for (int round = 0; round < 3; ++round) {
    for (const char c : std::string(" 2 +")) typedAtEnd.push_back(time([&] { QTest::keyClick(window.expression, c); }));
    for (int k = 0; k < 4; ++k)
      deletedAtEnd.push_back(time([&] { QTest::keyClick(window.expression, Qt::Key_Backspace); }));
  }
  moves.push_back(time([&] { QTest::keyClick(window.expression, Qt::Key_Home); }));
  for (int round = 0; round < 3; ++round) {
    typedAtStart.push_back(time([&] { QTest::keyClick(window.expression, '1'); }));
    typedAtStart.push_back(time([&] { QTest::keyClick(window.expression, Qt::Key_Backspace); }));
  }
  moves.push_back(time([&] { QTest::keyClick(window.expression, Qt::Key_End); }));

  std::printf("%9lld chars: keystroke at the end %7.2f ms (delete %7.2f ms), at the start %7.2f ms, "
              "Home/End %7.2f ms; recalculation alone %6.2f ms; paste %7.1f ms\n",
              static_cast<long long>(text.size()), Median(typedAtEnd), Median(deletedAtEnd), Median(typedAtStart),
              Median(moves), Median(engineMs), pasteMs);
}

void Idle(qsizetype length, double seconds) {
  Window window(LongExpression(length));
  // The event loop itself, as the program runs it (QTest::qWait would poll).
  const auto wait = [](double s) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(s * 1000), &loop, &QEventLoop::quit);
    loop.exec();
  };
  wait(0.5); // past the start-up: the first paints and the platform's events
  const double cpu0 = ProcessSeconds();
  QElapsedTimer wall;
  wall.start();
  wait(seconds);
  const double cpu = ProcessSeconds() - cpu0;
  const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  std::printf("%9lld chars: idle with the cursor blinking at the end, %.3f s of processor time in %.1f s (%.2f %%)\n",
              static_cast<long long>(length), cpu, elapsed, 100.0 * cpu / elapsed);
}

} // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  KeepFreedMemoryForReuse(); // as the program does
  bool keys = true, idle = true;
  double idleSeconds = 10;
  std::vector<qsizetype> lengths;
  const QStringList args = QCoreApplication::arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == u"keys") {
      idle = false;
    } else if (args[i] == u"idle") {
      keys = false;
      if (i + 1 < args.size()) idleSeconds = args[++i].toDouble();
    } else {
      lengths.push_back(args[i].toLongLong());
    }
  }
  if (lengths.empty()) lengths = {100000, 1000000};

  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  for (const qsizetype n : lengths) {
    if (keys) Keystrokes(n);
    if (idle) Idle(n, idleSeconds);
    std::fflush(stdout);
  }
  return 0;
}

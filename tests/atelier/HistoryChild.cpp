// A child for the history's safety test: appends calculations to the history
// file named on its command line, two on their way at any time, and writes
// on standard output how many the list shows after each one is shown, until
// it is killed.
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

#include "HistoryModel.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  atelier::THistoryModel history(QString::fromLocal8Bit(argv[1]));
  int asked = 0;
  const auto next = [&] {
    atelier::THistoryEntry e;
    e.Time = QDateTime::currentDateTimeUtc().addMSecs(-QDateTime::currentDateTimeUtc().time().msec());
    e.Expression = QStringLiteral("%1 1 +").arg(++asked);
    e.Names = QStringLiteral("x\ty"); // escaped on the way
    e.Values = QString(2000, u'7');   // long lines: more to cut
    e.Result = QString::number(asked + 1);
    history.Add(e);
  };
  QObject::connect(&history, &atelier::THistoryModel::Added, [&] {
    std::printf("%d\n", history.rowCount());
    std::fflush(stdout);
    next();
  });
  next();
  next();
  return app.exec();
}

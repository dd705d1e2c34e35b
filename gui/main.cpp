// morvaneGI: the window program that runs the Engine on two files and shows its report.
#include <QApplication>

#include "gui/desktop_services.h"
#include "gui/morvaneGIunit.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("morvaneGI"));
  morvane::QtDesktopServices desktop;
  morvane::TForm1 form(QCoreApplication::applicationDirPath(), application.arguments().mid(1),
                       desktop);
  form.show();
  return application.exec();
}

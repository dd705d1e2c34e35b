/*
 * Peels the report's framing off a selected text: "ARGV[1]=a.txt (3 lines)" becomes "a.txt (3
 * lines)" and then "a.txt".
 */
#include "gui/report_file_name.h"

#include <QRegularExpression>

#include "gui/platform.h"

namespace morvane {

QString file_name_from_selection(const QString& selection) {
  static const QRegularExpression count_behind(QStringLiteral(" \\([0-9]+ .+\\)$"));
  static const QRegularExpression error_frame(
      QStringLiteral("ERROR: \\[WRONG USAGE\\].* for file "));
  QString name = selection;
  for (const QString& argv : {QStringLiteral("ARGV[1]="), QStringLiteral("ARGV[2]=")}) {
    const qsizetype at = name.indexOf(argv);
    if (at >= 0) name.remove(at, argv.size());
  }
  // With a folder the ending stays: "d/a (3 lines)" is returned unchanged.
  if (!has_folder_separator(name)) name.remove(count_behind);
  name.remove(error_frame);
  return name;
}

}  // namespace morvane

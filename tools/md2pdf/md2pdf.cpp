// md2pdf: turns the user manual (Markdown) into a PDF at build time, with Qt's own Markdown
// reader and PDF writer: no TeX, no browser.
//
//   md2pdf <manual.md> <out.pdf>
//
// Images named in the Markdown are read relative to the manual's folder and scaled to the text
// width; code blocks and inline code get a monospace font, code blocks a light background;
// every top-level heading but the first starts a new page; pages are A4 and numbered.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <cstdio>

namespace {

// Widest an image may be, in the document's pixels (96 per inch): about 15 cm, inside the
// text width of an A4 page with the margins print() gives it.
constexpr double kMaxImageWidth = 560.0;

QFont monospace_font(double point_size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "monospace"});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPointSizeF(point_size);
  return font;
}

// Registers every image the Markdown names, so that the document finds it whatever folder the
// tool runs in. False when one cannot be read.
bool load_images(QTextDocument& document, const QString& markdown, const QString& folder) {
  static const QRegularExpression image_link(R"(!\[[^\]]*\]\(([^)\s]+)\))");
  bool all_found = true;
  for (const QRegularExpressionMatch& match : image_link.globalMatch(markdown)) {
    const QString name = match.captured(1);
    QImage image(QDir(folder).filePath(name));
    if (image.isNull()) {
      std::fprintf(stderr, "md2pdf: error: cannot read image %s\n", qPrintable(name));
      all_found = false;
      continue;
    }
    document.addResource(QTextDocument::ImageResource, QUrl(name), image);
  }
  return all_found;
}

// Fonts, backgrounds, image sizes and page breaks that the Markdown reader leaves open.
void style_document(QTextDocument& document) {
  const QFont code_font = monospace_font(8.5);
  // Code styling is for code blocks, never for table cells.
  auto is_code = [](const QTextBlock& block) {
    if (!block.isValid() || QTextCursor(block).currentTable() != nullptr) return false;
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(QTextFormat::BlockCodeFence) ||
           format.hasProperty(QTextFormat::BlockCodeLanguage);
  };
  bool first_top_heading = true;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    const QTextBlockFormat block_format = block.blockFormat();
    if (is_code(block)) {
      QTextBlockFormat code_block = block_format;
      code_block.setBackground(QColor(0xf0, 0xf0, 0xf0));
      code_block.setLeftMargin(6);
      code_block.setNonBreakableLines(false);
      if (!is_code(block.previous())) code_block.setTopMargin(4);
      if (!is_code(block.next())) code_block.setBottomMargin(8);
      cursor.setBlockFormat(code_block);
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      QTextCharFormat code_chars;
      code_chars.setFont(code_font);
      cursor.mergeCharFormat(code_chars);
      continue;
    }
    if (block_format.headingLevel() > 0) {
      QTextBlockFormat heading = block_format;
      heading.setTopMargin(block_format.headingLevel() == 1 ? 0 : 14);
      heading.setBottomMargin(6);
      if (block_format.headingLevel() == 1) {
        if (!first_top_heading) heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        first_top_heading = false;
      }
      cursor.setBlockFormat(heading);
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat chars = fragment.charFormat();
      QTextCursor piece(&document);
      piece.setPosition(fragment.position());
      piece.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      if (chars.isImageFormat()) {
        QTextImageFormat image_format = chars.toImageFormat();
        const QVariant resource =
            document.resource(QTextDocument::ImageResource, QUrl(image_format.name()));
        const QImage image = resource.value<QImage>();
        if (!image.isNull()) {
          const double width = std::min<double>(image.width(), kMaxImageWidth);
          image_format.setWidth(width);
          image_format.setHeight(width * image.height() / image.width());
          piece.setCharFormat(image_format);
        }
      } else if (chars.fontFixedPitch() || chars.hasProperty(QTextFormat::FontFixedPitch)) {
        QTextCharFormat inline_code;
        inline_code.setFont(monospace_font(9));
        inline_code.setFontWeight(chars.fontWeight());
        piece.mergeCharFormat(inline_code);
      }
    }
  }
}

// Tables with thin ruled cells and some room around the text.
void style_tables(QTextDocument& document) {
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    QTextTable* table = qobject_cast<QTextTable*>(frame);
    if (table == nullptr) continue;
    QTextTableFormat format = table->format();
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(0x80, 0x80, 0x80));
    format.setBorderCollapse(true);
    format.setCellPadding(4);
    format.setCellSpacing(0);
    format.setTopMargin(4);
    format.setBottomMargin(8);
    format.setHeaderRowCount(1);
    table->setFormat(format);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The tool runs at build time, where there is no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: md2pdf <manual.md> <out.pdf>\n");
    return 2;
  }
  const QString input = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  QFile file(input);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "md2pdf: error: cannot read %s\n", argv[1]);
    return 2;
  }
  const QString markdown = QString::fromUtf8(file.readAll());

  QTextDocument document;
  QFont body_font("DejaVu Sans");
  body_font.setPointSizeF(10);
  document.setDefaultFont(body_font);
  document.setDocumentMargin(0);
  if (!load_images(document, markdown, QFileInfo(input).absolutePath())) return 2;
  // print() lays out a copy of the document, which loads its images again from here.
  const QString folder = QFileInfo(input).absolutePath() + "/";
  document.setBaseUrl(QUrl::fromLocalFile(folder));
  document.setMetaInformation(QTextDocument::DocumentUrl, QUrl::fromLocalFile(folder).toString());
  document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  style_document(document);
  style_tables(document);

  QPdfWriter writer(output);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  writer.setTitle(QStringLiteral("morvane user manual"));
  writer.setCreator(QStringLiteral("md2pdf"));
  // print() lays the document out on the pages, with margins and a page number on each.
  document.print(&writer);

  if (QFileInfo(output).size() == 0) {
    std::fprintf(stderr, "md2pdf: error: cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}

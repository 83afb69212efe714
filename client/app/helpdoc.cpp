// Build step: turns the user guide (Markdown) into the Help.html that "系统帮助" opens beside
// the programs. Usage: crmhelpdoc <guide.md> <Help.html>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // runs on build machines without a display
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: crmhelpdoc <guide.md> <Help.html>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "crmhelpdoc: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Noto Sans CJK SC"), 11));
    doc.setMarkdown(QString::fromUtf8(in.readAll()));
    const QString title = doc.firstBlock().text();
    doc.setMetaInformation(QTextDocument::DocumentTitle, title);

    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "crmhelpdoc: cannot write %s\n", argv[2]);
        return 1;
    }
    out.write(doc.toHtml().toUtf8());
    return 0;
}

/*
 * Keeps an INI file as a list of lines and edits them in place, so comments, blank lines and key
 * order survive. Lookups scan for the first section and key that match case-insensitively. A write
 * applies a Change to the lines, records it while the content still mirrors the file, and saves at
 * once when there is a path. save replays those changes on a fresh read of the file under a mutex
 * and a lock file, so keys written meanwhile by another program survive; content set by setText is
 * written as it stands. Files are read as UTF-8 or GBK and written as UTF-8.
 */
#include "common/IniFile.h"

#include "common/Gbk.h"

#include <QFile>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>

namespace crm {

namespace {

bool isSectionLine(const QString& trimmed)
{
    // Any line starting with '[' and containing ']' counts, so "[a] x" opens section a.
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'));
}

QString sectionName(const QString& trimmed)
{
    return trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
}

bool splitKeyLine(const QString& line, QString* key, QString* value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
        trimmed.startsWith(QLatin1Char('#')))
        return false;
    // The first '=' splits the line, so "Server = a=b" gives key Server and value a=b.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    if (key)
        *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

// A line break inside a written value would start new keys or sections when the file is read.
QString oneLine(QString text)
{
    // The CR LF pair is replaced first so it becomes one space, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString decodeFile(QByteArray bytes)
{
    // The three-byte prefix is removed before the UTF-8 check.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return gbk::decodeUtf8OrGbk(bytes);
}

// The lock file keeps other processes out; it does not order two threads of one process that
// share the same process id in it, so a mutex does that.
QMutex g_saveMutex;

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    load();
}

bool IniFile::load()
{
    m_lines.clear();
    m_changes.clear();
    m_replaced = false;
    QFile f(m_path);
    if (m_path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    setText(decodeFile(f.readAll()));
    // setText marks the content replaced; a fresh load mirrors the file, so later writes are
    // recorded as changes again.
    m_replaced = false;
    return true;
}

bool IniFile::save()
{
    if (m_path.isEmpty())
        return false;
    QMutexLocker guard(&g_saveMutex);
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // After five seconds nothing is written and the recorded changes stay for the next save.
    if (!lock.tryLock(5000))
        return false;

    // Another program may have written since this object read the file: start from the file.
    IniFile merged;
    if (m_replaced) {
        merged.m_lines = m_lines;
    } else {
        QFile current(m_path);
        if (current.exists()) {
            // An existing file that cannot be read fails the save instead of being overwritten.
            if (!current.open(QIODevice::ReadOnly))
                return false;
            merged.setText(decodeFile(current.readAll()));
        }
        // Replayed in order, so a later change to the same key wins.
        for (const Change& c : std::as_const(m_changes))
            merged.apply(c);
    }

    QSaveFile f(m_path); // a temporary file renamed over the old one when complete
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(merged.text().toUtf8());
    if (!f.commit())
        return false;
    // The object now mirrors the written file, including keys other programs added.
    m_lines = merged.m_lines;
    m_changes.clear();
    m_replaced = false;
    return true;
}

void IniFile::setText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = t.split(QLatin1Char('\n'));
    // A trailing newline leaves an empty last piece; dropping it keeps "a\nb\n" unchanged through
    // text().
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    m_changes.clear();
    m_replaced = true;
}

QString IniFile::text() const
{
    QString out;
    for (const QString& l : m_lines)
        out += l + QLatin1Char('\n');
    return out;
}

int IniFile::findSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        if (isSectionLine(t) && sectionName(t).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < m_lines.size() && !isSectionLine(m_lines[i].trimmed()))
        ++i;
    return i;
}

int IniFile::findKey(int sectionLine, const QString& key) const
{
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        QString k;
        if (splitKeyLine(m_lines[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const int s = findSection(section);
    if (s < 0)
        return defaultValue;
    const int k = findKey(s, key);
    if (k < 0)
        return defaultValue;
    QString value;
    splitKeyLine(m_lines[k], nullptr, &value);
    return value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return defaultValue;
    bool ok = false;
    // Example: "0x1F" gives 31; "12a" fails to parse and gives the default.
    const int n = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16)
                                                                         : v.toInt(&ok);
    return ok ? n : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any nonzero number is true; text such as "true" is not a number and gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& l : m_lines) {
        const QString t = l.trimmed();
        if (isSectionLine(t))
            out << sectionName(t);
    }
    return out;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Change c{section, key, value, false};
    apply(c);
    // Replaced content is written whole, so recording is needed only while the lines mirror the
    // file; without a path the change stays in memory and true is returned.
    if (!m_replaced)
        m_changes << c;
    return m_path.isEmpty() || save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    Change c{section, key, {}, true};
    // Taken before apply, which would remove the key.
    const bool present = hasKey(section, key);
    apply(c);
    if (!m_replaced)
        m_changes << c;
    // Another program may have written the key since this object read the file.
    if (!m_path.isEmpty() && (present || QFile::exists(m_path)))
        save();
}

void IniFile::apply(const Change& c)
{
    int s = findSection(c.section);
    if (c.remove) {
        // Removing a missing key does nothing; a section emptied of keys keeps its header.
        const int k = s < 0 ? -1 : findKey(s, c.key);
        if (k >= 0)
            m_lines.removeAt(k);
        return;
    }
    const QString line = oneLine(c.key) + QLatin1Char('=') + oneLine(c.value);
    if (s < 0) {
        // A new section is appended after one blank separator unless the content is empty or
        // already ends blank.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + c.section + QLatin1Char(']') << line;
        return;
    }
    const int k = findKey(s, c.key);
    if (k >= 0) {
        m_lines[k] = line;
        return;
    }
    // After the last non-blank line of the section, so blank separators stay in place.
    int at = sectionEnd(s);
    // Example: in "[A]", "x=1", "", "[B]" a new A key is inserted after x=1, before the blank
    // line.
    while (at > s + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

} // namespace crm

#pragma once

#include <QString>
#include <QStringList>

namespace crm {

// A Windows-style initialisation file: section and key names compare without regard to case,
// and writing a key keeps every other line (comments, order, unknown keys) as it was.
// Files are read as UTF-8 when they decode cleanly, otherwise as GBK; they are written as UTF-8.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path);

    bool load(); // false when the file does not exist or cannot be read
    bool save() const;
    QString path() const { return m_path; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sections() const;

    // Writes the key in memory; with an attached path the file is saved at once, as Windows does.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    void removeKey(const QString& section, const QString& key);

    void setText(const QString& text); // replaces the content (tests, in-memory use)
    QString text() const;

private:
    int findSection(const QString& section) const; // index of the header line, -1 when absent
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QStringList m_lines;
};

} // namespace crm

#pragma once

#include <QString>
#include <QStringList>

namespace crm {

// A Windows-style initialisation file: section and key names compare without regard to case,
// and writing a key keeps every other line (comments, order, unknown keys) as it was.
// Files are read as UTF-8 when they decode cleanly, otherwise as GBK; they are written as UTF-8.
//
// Several programs write one Config.ini (the console, the client, ConnWizard, crmdb), each
// holding it open for a long time. A save therefore never writes this object's whole copy: it
// re-reads the file under a lock, applies only the keys this object wrote or removed since its
// last save, and replaces the file by a complete new one (temporary file, then rename).
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path);

    bool load(); // false when the file does not exist or cannot be read; forgets unsaved changes
    // Merges this object's changes into the file on disk; false (file untouched, changes kept
    // for the next save) when it cannot be written.
    bool save();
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
    struct Change
    {
        QString section;
        QString key;
        QString value;
        bool remove = false;
    };
    void apply(const Change& change);
    int findSection(const QString& section) const; // index of the header line, -1 when absent
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QStringList m_lines;
    QList<Change> m_changes; // written or removed since the last save, in order
    bool m_replaced = false; // setText: the whole content is this object's
};

} // namespace crm

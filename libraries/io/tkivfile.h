#ifndef TKIVFILE_H
#define TKIVFILE_H

#include <QString>

// One file of the file system: its path, a priority for ordering, an
// enabled flag and a comment that persist per file in the global
// parameters, an icon name and a description.
class TKivFile
{
public:
    // Does not read the persisted settings.
    TKivFile(const QString &path, int priority, bool enabled);
    // Takes path, priority, comment, enabled and relative; icon and
    // description stay empty and loaded false.
    TKivFile(const TKivFile &other);
    // Takes path, priority, comment and enabled.
    TKivFile &operator=(const TKivFile &other);
    virtual ~TKivFile();

    virtual QString humanName();
    // Hooks for subclasses; both do nothing here and answer false.
    virtual bool read();
    virtual bool write();
    // Copies the file's bytes to destination; true when the whole file was
    // copied. The destination is opened only once the source has been
    // opened and examined, so a missing source leaves it untouched.
    virtual bool copy(const QString &destination);

    QString path() const { return m_path; }
    // Also re-reads the persisted settings.
    void setPath(const QString &path);
    // A stored disabled flag clears enabled; an empty comment takes the
    // stored comment.
    void readConfig();

    int priority() const { return m_priority; }
    void setPriority(int priority) { m_priority = priority; }
    bool enabled() const { return m_enabled; }
    // Persists the disabled flag ("<key>_disable", 1 or 0).
    void setEnabled(bool enabled);
    QString comment() const { return m_comment; }
    // Persists the comment ("<key>_comment").
    void setComment(const QString &comment);
    QString icon() const { return m_icon; }
    void setIcon(const QString &icon) { m_icon = icon; }
    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    bool relative() const { return m_relative; }
    void setRelative(bool relative) { m_relative = relative; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }

    // QFileInfo's complete suffix, absolute file path and base name.
    QString extension() const;
    QString fullPath() const;
    QString baseName() const;

    // The directory of the running program's real file, found on the first
    // call and answered unchanged on every later one; it also becomes the
    // application path of kivSetAppPath. Empty when it cannot be found.
    static QString appPath();

private:
    // The key of this file's persisted settings: the absolute path with
    // every "\", "/", ".", ";" and ":" replaced by "_".
    QString settingsKey() const;

    QString m_path;
    int m_priority;
    QString m_comment;
    QString m_icon;
    bool m_enabled;
    bool m_loaded;
    bool m_relative;
    QString m_description;
};

#endif // TKIVFILE_H

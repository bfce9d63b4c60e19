// What the bare yardsticks (barebusy.cpp, bareform.cpp) share: the
// installer's main form, loaded from its .ui file with QUiLoader.
#ifndef LOADFORM_H
#define LOADFORM_H

#include <QFile>
#include <QUiLoader>
#include <QWidget>

// The form of the .ui file PATH (a command-line argument); null when it
// cannot be read or loaded.
inline QWidget *loadForm(const char *path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    return loader.load(&file);
}

#endif

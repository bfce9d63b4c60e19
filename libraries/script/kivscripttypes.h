#ifndef KIVSCRIPTTYPES_H
#define KIVSCRIPTTYPES_H

#include <QListWidgetItem>
#include <QMetaType>

#include "tkivdictionary.h"
#include "tkivmessagefactory.h"

// Pointer types that scripts receive and pass back as values. QObject
// pointers need no declaration; these two are plain classes.
Q_DECLARE_METATYPE(QListWidgetItem *)
Q_DECLARE_METATYPE(TKivDictionary *)

// Registers the pointer types that the script-visible slots of the script
// objects, prototypes and utilities take or return, so the engine can
// convert them. Safe to call more than once.
void kivRegisterScriptTypes();

#endif // KIVSCRIPTTYPES_H

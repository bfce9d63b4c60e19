#ifndef STPSCRIPTTYPES_H
#define STPSCRIPTTYPES_H

class QScriptEngine;

// Makes the types of the setup plug-in's script interface known to the
// meta-type system and to engine: the handler states and message types as
// numbers, handler lists as arrays, and the pointer types the slots take
// and answer. Safe to call more than once.
void stpRegisterScriptTypes(QScriptEngine *engine);

#endif // STPSCRIPTTYPES_H

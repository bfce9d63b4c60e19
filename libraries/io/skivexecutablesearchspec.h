#ifndef SKIVEXECUTABLESEARCHSPEC_H
#define SKIVEXECUTABLESEARCHSPEC_H

#include <QString>

// What an executable search looks for, and what it gives the files it
// finds: the program name, a process creator name and a human name.
struct SKivExecutableSearchSpec
{
    QString name;
    QString creatorName;
    QString humanName;
};

#endif // SKIVEXECUTABLESEARCHSPEC_H

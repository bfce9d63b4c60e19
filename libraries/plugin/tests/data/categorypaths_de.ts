<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CategoryPaths</name>
    <message>
        <source>Tools/Disk Tools</source>
        <translation>Werkzeuge/Plattenwerkzeuge</translation>
    </message>
    <message>
        <source>Maintenance/Disk/Clean-up</source>
        <translation>Wartung/Platte/Aufräumen</translation>
    </message>
</context>
</TS>

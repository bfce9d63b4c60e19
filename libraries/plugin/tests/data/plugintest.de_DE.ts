<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TKivPluginManager</name>
    <message>
        <source>Finding tasks...</source>
        <translation>Aufgaben werden gesucht...</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Planted</name>
    <message>
        <source>Planted</source>
        <translation>Untergeschoben</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TKivNumberFormatter</name>
    <message>
        <source>Thousands Separator</source>
        <comment>,</comment>
        <translation>Tausendertrennzeichen</translation>
    </message>
</context>
</TS>

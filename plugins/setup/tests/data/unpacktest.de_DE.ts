<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>UnpackTest</name>
    <message>
        <source>Unpacked</source>
        <translation>Ausgepackt</translation>
    </message>
</context>
</TS>

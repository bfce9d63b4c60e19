<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>PrepProbe</name>
    <message>
        <source>Install {product}  now</source>
        <translation>  {product}   jetzt
 installieren</translation>
    </message>
    <message>
        <source>Größe: {size}</source>
        <translation>Umfang: {size}</translation>
    </message>
</context>
<context>
    <name>TKivPluginBase</name>
    <message>
        <source>Install {product}  now</source>
        <translation>Wrong context</translation>
    </message>
</context>
</TS>

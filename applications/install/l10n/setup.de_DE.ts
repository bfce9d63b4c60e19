<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>CategoryPaths</name>
    <message>
        <source>Administrative Tasks</source>
        <translation>Verwaltungsaufgaben</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>KivResource</name>
    <message>
        <source>Not a regular file</source>
        <translation>Keine reguläre Datei</translation>
    </message>
</context>
<context>
    <name>SetupInstallAction_init</name>
    <message>
        <source>Install {product}</source>
        <translation>{product} installieren</translation>
    </message>
    <message>
        <source>Install Software</source>
        <translation>Software installieren</translation>
    </message>
</context>
<context>
    <name>TKivHomePage</name>
    <message>
        <source>Welcome to the Brevicor Marvolent Wizard</source>
        <translation>Willkommen beim Brevicor Marvolent-Assistenten</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Please select a task</source>
        <translation>Bitte wählen Sie eine Aufgabe aus</translation>
    </message>
    <message>
        <source>Please wait while the list of available tasks is generated...</source>
        <translation>Bitte warten Sie, während die Liste der verfügbaren Aufgaben erstellt wird...</translation>
    </message>
    <message>
        <source>Updating task list...</source>
        <translation>Aufgabenliste wird aktualisiert...</translation>
    </message>
    <message>
        <source>This tool will help you configure your Brevicor software. Please select a task from the list below and click the button labeled &apos;Next&apos; to begin.</source>
        <translation>Dieses Programm hilft Ihnen bei der Konfiguration Ihrer Brevicor-Software. Bitte wählen Sie eine Aufgabe aus der folgenden Liste aus und klicken Sie auf die Schaltfläche „Weiter“, um zu beginnen.</translation>
    </message>
</context>
<context>
    <name>TKivNumberFormatter</name>
    <message>
        <source>Thousands Separator</source>
        <comment>,</comment>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>TKivPluginManager</name>
    <message>
        <source>Finding tasks...</source>
        <translation>Aufgaben werden gesucht...</translation>
    </message>
</context>
<context>
    <name>TKivPluginWidget</name>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortfahren</translation>
    </message>
    <message>
        <source>Welcome to the Brevicor Marvolent Wizard</source>
        <translation>Willkommen beim Brevicor Marvolent-Assistenten</translation>
    </message>
</context>
<context>
    <name>TKivXmlNode</name>
    <message>
        <source>elements are nested more than %1 levels deep</source>
        <translation>Elemente sind tiefer als %1 Ebenen verschachtelt</translation>
    </message>
</context>
<context>
    <name>TStpAgreementPage</name>
    <message>
        <source>License Agreement</source>
        <translation>Lizenzvereinbarung</translation>
    </message>
    <message>
        <source>License</source>
        <translation>Lizenz</translation>
    </message>
    <message>
        <source>Country or Region: </source>
        <translation>Land oder Region: </translation>
    </message>
    <message>
        <source>I accept the terms and conditions.</source>
        <translation>Ich akzeptiere die Bedingungen.</translation>
    </message>
    <message>
        <source>I reject the terms and conditions.</source>
        <translation>Ich lehne die Bedingungen ab.</translation>
    </message>
    <message>
        <source>The license agreement could not be loaded: setup.xml names no file for it.</source>
        <translation>Die Lizenzvereinbarung konnte nicht geladen werden: setup.xml nennt keine Datei dafür.</translation>
    </message>
    <message>
        <source>The license agreement could not be loaded from %1.</source>
        <translation>Die Lizenzvereinbarung konnte nicht aus %1 geladen werden.</translation>
    </message>
    <message>
        <source>The license agreement &quot;%1&quot; was found but could not be read: %2.</source>
        <translation>Die Lizenzvereinbarung „%1“ wurde gefunden, konnte aber nicht gelesen werden: %2.</translation>
    </message>
</context>
<context>
    <name>TStpBrowsePage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>Installationsprogramm für {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>Ä&amp;ndern</translation>
    </message>
</context>
<context>
    <name>TStpComponentPage</name>
    <message>
        <source>Please choose components for {product} {version} {variant}</source>
        <translation>Bitte wählen Sie die Komponenten für {product} {version} {variant} aus</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Choose components from the list above.</source>
        <translation>Wählen Sie Komponenten aus der obigen Liste aus.</translation>
    </message>
    <message>
        <source>Please choose which components you would like Setup to install</source>
        <translation>Bitte wählen Sie aus, welche Komponenten Setup installieren soll</translation>
    </message>
    <message>
        <source>{state_message}</source>
        <translation>{state_message}</translation>
    </message>
</context>
<context>
    <name>TStpGetDestinationPage</name>
    <message>
        <source>Select destination for {product} {version} {variant}</source>
        <translation>Ziel für {product} {version} {variant} auswählen</translation>
    </message>
    <message>
        <source>Select the directory where you would like to install the {product} documentation.  You must have permission to write to this directory.</source>
        <translation>Wählen Sie das Verzeichnis aus, in dem die Dokumentation von {product} installiert werden soll. Sie benötigen Schreibrechte für dieses Verzeichnis.</translation>
    </message>
    <message>
        <source>Install the {product} {version} {variant} to:</source>
        <translation>{product} {version} {variant} installieren nach:</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>Ä&amp;ndern</translation>
    </message>
    <message>
        <source>Select writable destination...</source>
        <translation>Beschreibbares Ziel auswählen...</translation>
    </message>
    <message>
        <source>You do not have permission to write to %1</source>
        <translation>Sie haben keine Schreibrechte für %1</translation>
    </message>
    <message>
        <source>The path is on a filesystem which does not have enough free space to accommodate the documentation. The filesystem has %2 MB free; %3 MB are required.</source>
        <translation>Der Pfad liegt auf einem Dateisystem, das nicht genügend freien Speicherplatz für die Dokumentation hat. Auf dem Dateisystem sind %2 MB frei; %3 MB werden benötigt.</translation>
    </message>
    <message>
        <source>The directory %1 is not empty.  Select Continue if you would like to install to this destination anyway, or Change to choose an alternate destination.</source>
        <translation>Das Verzeichnis %1 ist nicht leer. Wählen Sie „Fortfahren“, wenn Sie trotzdem an diesem Ziel installieren möchten, oder „Ändern“, um ein anderes Ziel auszuwählen.</translation>
    </message>
    <message>
        <source>Choose a destination folder with Change.</source>
        <translation>Wählen Sie mit „Ändern“ einen Zielordner.</translation>
    </message>
</context>
<context>
    <name>TStpHandler</name>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source> and </source>
        <translation> und </translation>
    </message>
    <message>
        <source>Unknown error code: (%1)</source>
        <translation>Unbekannter Fehlercode: (%1)</translation>
    </message>
    <message>
        <source>{display_name} cannot be deselected because it is required by {scheduled_requirement_list}.</source>
        <translation>{display_name} kann nicht abgewählt werden, da es von {scheduled_requirement_list} benötigt wird.</translation>
    </message>
    <message>
        <source>{display_name} cannot be deselected because it is an essential component.</source>
        <translation>{display_name} kann nicht abgewählt werden, da es eine unverzichtbare Komponente ist.</translation>
    </message>
    <message>
        <source>{display_name} is optional.</source>
        <translation>{display_name} ist optional.</translation>
    </message>
    <message>
        <source>{display_name} is installed only when another component requires it.</source>
        <translation>{display_name} wird nur installiert, wenn eine andere Komponente es benötigt.</translation>
    </message>
</context>
<context>
    <name>TStpInstExeHandler</name>
    <message>
        <source>Could not locate instexe executable (%1).</source>
        <translation>Das instexe-Programm (%1) wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Could not launch executable (%1).</source>
        <translation>Das Programm konnte nicht gestartet werden (%1).</translation>
    </message>
    <message>
        <source>%1: the installer program ended with exit status %2</source>
        <translation>%1: Das Installationsprogramm endete mit dem Exit-Status %2</translation>
    </message>
    <message>
        <source>%1: the installer program was ended by signal %2</source>
        <translation>%1: Das Installationsprogramm wurde durch das Signal %2 beendet</translation>
    </message>
</context>
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Setup</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user privilege.</source>
        <translation>Um dieses Paket zu installieren, benötigen Sie Superuser-Rechte.</translation>
    </message>
    <message>
        <source>Could not locate rpm executable (%1).</source>
        <translation>Das rpm-Programm (%1) wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>%1: the package tool ended with exit status %2</source>
        <translation>%1: Das Paketwerkzeug endete mit dem Exit-Status %2</translation>
    </message>
    <message>
        <source>%1: the package tool was ended by signal %2</source>
        <translation>%1: Das Paketwerkzeug wurde durch das Signal %2 beendet</translation>
    </message>
    <message>
        <source>%1: the package tool installs none of the packages while some are installed already; not installed: %2</source>
        <translation>%1: Das Paketwerkzeug installiert keines der Pakete, solange einige schon installiert sind; nicht installiert: %2</translation>
    </message>
    <message>
        <source>Could not launch rpm executable (%1).</source>
        <translation>Das rpm-Programm konnte nicht gestartet werden (%1).</translation>
    </message>
</context>
<context>
    <name>TStpListPage</name>
    <message>
        <source># This file contains disk file usage statistics for {product} {version} {variant}
# to generate this file, available free space was tracked on all mounted
# filesystems. If the software was installed to the System drive or a
# filesystem where temporary files are stored, the results might not 
# accurately reflect the amount of space needed to install this software
#
# the columns in the following output are as follows:
# 1) filesystem path
# 2) first sample time
# 3) first sample value
# 4) last sample time
# 5) last sample value
# 6) lowest sample value 
# 7) number of samples 
#---------------------------------------
</source>
        <translation># Diese Datei enthält Statistiken zur Festplattennutzung für {product} {version} {variant}
# Zur Erstellung dieser Datei wurde der verfügbare freie Speicherplatz auf allen
# eingehängten Dateisystemen verfolgt. Wenn die Software auf dem Systemlaufwerk oder
# einem Dateisystem mit temporären Dateien installiert wurde, geben die Ergebnisse
# den für die Installation benötigten Speicherplatz möglicherweise nicht genau wieder
#
# Die Spalten der folgenden Ausgabe sind:
# 1) Dateisystempfad
# 2) Zeitpunkt der ersten Messung
# 3) Wert der ersten Messung
# 4) Zeitpunkt der letzten Messung
# 5) Wert der letzten Messung
# 6) niedrigster Messwert
# 7) Anzahl der Messungen
#---------------------------------------
</translation>
    </message>
    <message>
        <source>Installing {product} {version} {variant}</source>
        <translation>{product} {version} {variant} wird installiert</translation>
    </message>
    <message>
        <source>Installation</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>{product} Setup is preparing to install the following software. Please wait...</source>
        <translation>{product} Setup bereitet die Installation der folgenden Software vor. Bitte warten...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Installation läuft...</translation>
    </message>
    <message>
        <source>{product} Setup failed to install the following software.</source>
        <translation>{product} Setup konnte die folgende Software nicht installieren.</translation>
    </message>
    <message>
        <source>{product} is up to date.</source>
        <translation>{product} ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>{product} Setup has finished installing the following software.</source>
        <translation>{product} Setup hat die Installation der folgenden Software abgeschlossen.</translation>
    </message>
    <message>
        <source>[%1 characters of earlier messages from %2 left out]</source>
        <translation>[%1 Zeichen früherer Meldungen von %2 ausgelassen]</translation>
    </message>
</context>
<context>
    <name>TStpManager</name>
    <message>
        <source>its root element is &quot;%1&quot;, not &quot;setup&quot;</source>
        <translation>sein Wurzelelement ist „%1“, nicht „setup“</translation>
    </message>
    <message>
        <source>The component &quot;%1&quot; names the handler type &quot;%2&quot;, which does not exist.</source>
        <translation>Die Komponente „%1“ nennt den Handler-Typ „%2“, den es nicht gibt.</translation>
    </message>
    <message>
        <source>The component &quot;%1&quot; requires the feature &quot;%2&quot;, which no component provides.</source>
        <translation>Die Komponente „%1“ benötigt das Merkmal „%2“, das keine Komponente bereitstellt.</translation>
    </message>
    <message>
        <source>number %1</source>
        <translation>Nummer %1</translation>
    </message>
    <message>
        <source>The setup configuration &quot;setup.xml&quot; could not be found. Nothing can be installed.</source>
        <translation>Die Setup-Konfiguration „setup.xml“ wurde nicht gefunden. Es kann nichts installiert werden.</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; was found but could not be read: %2 at line %3. Nothing can be installed.</source>
        <translation>Die Setup-Konfiguration „%1“ wurde gefunden, konnte aber nicht gelesen werden: %2 in Zeile %3. Es kann nichts installiert werden.</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; was found but could not be read: %2. Nothing can be installed.</source>
        <translation>Die Setup-Konfiguration „%1“ wurde gefunden, konnte aber nicht gelesen werden: %2. Es kann nichts installiert werden.</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; has errors:&lt;br&gt;%2&lt;br&gt;Nothing can be installed.</source>
        <translation>Die Setup-Konfiguration „%1“ enthält Fehler:&lt;br&gt;%2&lt;br&gt;Es kann nichts installiert werden.</translation>
    </message>
</context>
<context>
    <name>TStpRebootPage</name>
    <message>
        <source>Reboot Required </source>
        <translation>Neustart erforderlich </translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Zusammenfassung</translation>
    </message>
    <message>
        <source>One of the setup components of {product} {version} needs to have the system rebooted in order to complete installation. Please reboot your computer.</source>
        <translation>Eine der Setup-Komponenten von {product} {version} erfordert einen Neustart des Systems, um die Installation abzuschließen. Bitte starten Sie Ihren Computer neu.</translation>
    </message>
    <message>
        <source>Shutdown and re-start the system now.</source>
        <translation>System jetzt herunterfahren und neu starten.</translation>
    </message>
    <message>
        <source>{product} setup needs to reboot the system to complete installation.</source>
        <translation>{product} Setup muss das System neu starten, um die Installation abzuschließen.</translation>
    </message>
</context>
<context>
    <name>TStpRequirementsPage</name>
    <message>
        <source>System Requirements for {product} {version} {variant}</source>
        <translation>Systemanforderungen für {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>Einführung</translation>
    </message>
    <message>
        <source>
{install_peak} of disk space are required for installation of the software and there are no volumes on this system  that have enough free space available. </source>
        <translation>
Für die Installation der Software werden {install_peak} Speicherplatz benötigt, und auf diesem System gibt es kein Volume mit genügend freiem Speicherplatz. </translation>
    </message>
    <message>
        <source>
{system_peak} of disk space are required on the system volume ( {system_volume_path} ) </source>
        <translation>
Auf dem Systemvolume ( {system_volume_path} ) werden {system_peak} Speicherplatz benötigt </translation>
    </message>
    <message>
        <source>
{temp_peak} of disk space are required on the temporary volume ( {temp_volume_path} ) </source>
        <translation>
Auf dem temporären Volume ( {temp_volume_path} ) werden {temp_peak} Speicherplatz benötigt </translation>
    </message>
    <message>
        <source>

If you free space now, this page will be updated to show the results. Note that due to rounding errors and other factors the installation system may require more disk space than requested here. You can continue the installation without addressing these requirements but the installation may fail as a result.</source>
        <translation>

Wenn Sie jetzt Speicherplatz freigeben, wird diese Seite aktualisiert und zeigt das Ergebnis an. Beachten Sie, dass das Installationssystem aufgrund von Rundungsfehlern und anderen Faktoren möglicherweise mehr Speicherplatz benötigt als hier angegeben. Sie können die Installation fortsetzen, ohne diese Anforderungen zu erfüllen, die Installation kann dann jedoch fehlschlagen.</translation>
    </message>
    <message>
        <source>System &amp; Temporary (%1)</source>
        <translation>System &amp; Temporär (%1)</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>System (%1)</translation>
    </message>
    <message>
        <source>Temporary (%1)</source>
        <translation>Temporär (%1)</translation>
    </message>
</context>
<context>
    <name>TStpTembraDocsHandler</name>
    <message>
        <source>no destination directory was chosen</source>
        <translation>es wurde kein Zielverzeichnis ausgewählt</translation>
    </message>
    <message>
        <source>Copy failed: %1</source>
        <translation>Kopieren fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>no documentation directory was found</source>
        <translation>es wurde kein Dokumentationsverzeichnis gefunden</translation>
    </message>
    <message>
        <source>%1 is not a directory</source>
        <translation>%1 ist kein Verzeichnis</translation>
    </message>
    <message>
        <source>%1 is a symbolic link</source>
        <translation>%1 ist eine symbolische Verknüpfung</translation>
    </message>
    <message>
        <source>%1 is a symbolic link that leads out of the documentation</source>
        <translation>%1 ist eine symbolische Verknüpfung, die aus der Dokumentation herausführt</translation>
    </message>
    <message>
        <source>%1 is a symbolic link to a directory that holds it</source>
        <translation>%1 ist eine symbolische Verknüpfung auf ein Verzeichnis, das sie selbst enthält</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>aborted

You may want to remove any files copied to %1.</source>
        <translation>abgebrochen

Sie sollten die bereits nach %1 kopierten Dateien gegebenenfalls entfernen.</translation>
    </message>
    <message>
        <source>documentation directory %1 not found</source>
        <translation>Dokumentationsverzeichnis %1 nicht gefunden</translation>
    </message>
</context>
<context>
    <name>TStpTembraDocsIntroPage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>Installationsprogramm für {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Welcome to the {product} {version} {variant} installer.&lt;p&gt;This utility will guide you through the process of installing your documentation. If you choose to not install the documentation, you can read it directly off this DVD. &lt;p&gt;For further details, please refer to the installation guide, provided as a PDF file, on the {product} {version} installation DVD.&lt;p&gt;Click Continue to install the {product} {version} {variant}.</source>
        <translation>Willkommen beim Installationsprogramm für {product} {version} {variant}.&lt;p&gt;Dieses Programm führt Sie durch die Installation Ihrer Dokumentation. Wenn Sie die Dokumentation nicht installieren möchten, können Sie sie direkt von dieser DVD lesen. &lt;p&gt;Weitere Informationen finden Sie in der Installationsanleitung, die als PDF-Datei auf der Installations-DVD von {product} {version} enthalten ist.&lt;p&gt;Klicken Sie auf „Fortfahren“, um {product} {version} {variant} zu installieren.</translation>
    </message>
</context>
<context>
    <name>TStpUnpackPage</name>
    <message>
        <source>Unpacking software </source>
        <translation>Software wird entpackt </translation>
    </message>
    <message>
        <source>Unpacking software</source>
        <translation>Software wird entpackt</translation>
    </message>
    <message>
        <source>There was an error unpacking the setup files to %1. Please verify that that path exists and is writable. You can click &apos;Back&apos; to specify a new path and try again.</source>
        <translation>Beim Entpacken der Setup-Dateien nach %1 ist ein Fehler aufgetreten. Bitte prüfen Sie, ob der Pfad existiert und beschreibbar ist. Sie können auf „Zurück“ klicken, um einen neuen Pfad anzugeben und es erneut zu versuchen.</translation>
    </message>
</context>
<context>
    <name>frmMarvolentWiz</name>
    <message>
        <source>Brevicor Marvolent</source>
        <translation>Brevicor Marvolent</translation>
    </message>
    <message>
        <source>The installation is in progress. The window can be closed when it has finished.</source>
        <translation>Die Installation läuft. Das Fenster lässt sich schließen, wenn sie beendet ist.</translation>
    </message>
</context>
<context>
    <name>stpCompletePage_init</name>
    <message>
        <source>Installation completed successfully</source>
        <translation>Installation erfolgreich abgeschlossen</translation>
    </message>
    <message>
        <source>Installation Succeeded</source>
        <translation>Installation erfolgreich</translation>
    </message>
    <message>
        <source>The Help for your installed product is internet-based. It will be accessed automatically provided you have an internet connection. If you require a local copy to be installed, you can obtain it from: </source>
        <translation>Die Hilfe für Ihr installiertes Produkt ist internetbasiert. Sie wird automatisch aufgerufen, sofern Sie über eine Internetverbindung verfügen. Wenn Sie eine lokale Kopie installieren möchten, erhalten Sie diese unter: </translation>
    </message>
    <message>
        <source>The software was successfully installed.</source>
        <translation>Die Software wurde erfolgreich installiert.</translation>
    </message>
    <message>
        <source>Installation failed</source>
        <translation>Installation fehlgeschlagen</translation>
    </message>
    <message>
        <source>Installation Failed</source>
        <translation>Installation fehlgeschlagen</translation>
    </message>
    <message>
        <source>The software could not be installed. The messages of the installation page tell what went wrong.</source>
        <translation>Die Software konnte nicht installiert werden. Die Meldungen der Installationsseite zeigen, was fehlgeschlagen ist.</translation>
    </message>
    <message>
        <source>Installation not recorded</source>
        <translation>Installation nicht vermerkt</translation>
    </message>
    <message>
        <source>Installation Not Recorded</source>
        <translation>Installation nicht vermerkt</translation>
    </message>
    <message>
        <source>The software was installed, but its install record could not be written: %1</source>
        <translation>Die Software wurde installiert, aber ihr Installationsvermerk konnte nicht geschrieben werden: %1</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_build</name>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_form</name>
    <message>
        <source>Install Path:</source>
        <translation>Installationspfad:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_init</name>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Installing this software requires {space_required} of space.</source>
        <translation>Für die Installation dieser Software werden {space_required} Speicherplatz benötigt.</translation>
    </message>
    <message>
        <source>Select the volume where you want to install the {product} software.</source>
        <translation>Wählen Sie das Volume aus, auf dem die Software {product} installiert werden soll.</translation>
    </message>
    <message>
        <source>Select a Destination.</source>
        <translation>Wählen Sie ein Ziel aus.</translation>
    </message>
    <message>
        <source>Choose an Installation Directory</source>
        <translation>Installationsverzeichnis auswählen</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>&lt;center&gt;&lt;b&gt;{volumetitle}&lt;/b&gt;&lt;br/&gt;{volumefree} free&lt;br/&gt;{volumetotal} total&lt;/center&gt;</source>
        <translation>&lt;center&gt;&lt;b&gt;{volumetitle}&lt;/b&gt;&lt;br/&gt;{volumefree} frei&lt;br/&gt;{volumetotal} gesamt&lt;/center&gt;</translation>
    </message>
    <message>
        <source>{product} cannot be installed on this volume because there is not enough space available. Installing this software requires {spacerequired} of space.</source>
        <translation>{product} kann nicht auf diesem Volume installiert werden, da nicht genügend Speicherplatz verfügbar ist. Für die Installation dieser Software werden {spacerequired} Speicherplatz benötigt.</translation>
    </message>
    <message>
        <source>Installing this software requires {spacerequired} of space.&lt;br/&gt;&lt;br/&gt;You have chosen to install this software on the disk </source>
        <translation>Für die Installation dieser Software werden {spacerequired} Speicherplatz benötigt.&lt;br/&gt;&lt;br/&gt;Sie haben diese Software zur Installation auf folgendem Datenträger gewählt: </translation>
    </message>
    <message>
        <source>Select the volume where you want to install the software.</source>
        <translation>Wählen Sie das Volume, auf dem Sie die Software installieren möchten.</translation>
    </message>
    <message>
        <source>Enter the folder to install the software into.</source>
        <translation>Geben Sie den Ordner ein, in den die Software installiert werden soll.</translation>
    </message>
    <message>
        <source>The install location must be a full path, beginning with &quot;/&quot;.</source>
        <translation>Der Installationsort muss ein vollständiger Pfad sein, der mit „/“ beginnt.</translation>
    </message>
</context>
<context>
    <name>stpIntroPage_form</name>
    <message>
        <source>You will be guided through the steps necessary to install this software</source>
        <translation>Sie werden durch die Schritte geführt, die zur Installation dieser Software erforderlich sind</translation>
    </message>
</context>
<context>
    <name>stpIntroPage_init</name>
    <message>
        <source>Introduction</source>
        <translation>Einführung</translation>
    </message>
    <message>
        <source>Welcome to the {product} Installer</source>
        <translation>Willkommen beim Installationsprogramm für {product}</translation>
    </message>
    <message>
        <source>Welcome to the Installer</source>
        <translation>Willkommen beim Installationsprogramm</translation>
    </message>
</context>
</TS>

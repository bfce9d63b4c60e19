<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>CategoryPaths</name>
    <message>
        <source>Administrative Tasks</source>
        <translation>Tâches d&apos;administration</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
</context>
<context>
    <name>KivResource</name>
    <message>
        <source>Not a regular file</source>
        <translation>Ce n&apos;est pas un fichier ordinaire</translation>
    </message>
</context>
<context>
    <name>SetupInstallAction_init</name>
    <message>
        <source>Install {product}</source>
        <translation>Installer {product}</translation>
    </message>
    <message>
        <source>Install Software</source>
        <translation>Installer le logiciel</translation>
    </message>
</context>
<context>
    <name>TKivHomePage</name>
    <message>
        <source>Welcome to the Brevicor Marvolent Wizard</source>
        <translation>Bienvenue dans l&apos;assistant Brevicor Marvolent</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Please select a task</source>
        <translation>Veuillez sélectionner une tâche</translation>
    </message>
    <message>
        <source>Please wait while the list of available tasks is generated...</source>
        <translation>Veuillez patienter pendant la création de la liste des tâches disponibles...</translation>
    </message>
    <message>
        <source>Updating task list...</source>
        <translation>Mise à jour de la liste des tâches...</translation>
    </message>
    <message>
        <source>This tool will help you configure your Brevicor software. Please select a task from the list below and click the button labeled &apos;Next&apos; to begin.</source>
        <translation>Cet outil vous aide à configurer votre logiciel Brevicor. Veuillez sélectionner une tâche dans la liste ci-dessous, puis cliquer sur le bouton « Suivant » pour commencer.</translation>
    </message>
</context>
<context>
    <name>TKivNumberFormatter</name>
    <message>
        <source>Thousands Separator</source>
        <comment>,</comment>
        <translation>&#xa0;</translation>
    </message>
</context>
<context>
    <name>TKivPluginManager</name>
    <message>
        <source>Finding tasks...</source>
        <translation>Recherche des tâches...</translation>
    </message>
</context>
<context>
    <name>TKivPluginWidget</name>
    <message>
        <source>Done</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>Welcome to the Brevicor Marvolent Wizard</source>
        <translation>Bienvenue dans l&apos;assistant Brevicor Marvolent</translation>
    </message>
</context>
<context>
    <name>TKivXmlNode</name>
    <message>
        <source>elements are nested more than %1 levels deep</source>
        <translation>des éléments sont imbriqués sur plus de %1 niveaux</translation>
    </message>
</context>
<context>
    <name>TStpAgreementPage</name>
    <message>
        <source>License Agreement</source>
        <translation>Contrat de licence</translation>
    </message>
    <message>
        <source>License</source>
        <translation>Licence</translation>
    </message>
    <message>
        <source>Country or Region: </source>
        <translation>Pays ou région : </translation>
    </message>
    <message>
        <source>I accept the terms and conditions.</source>
        <translation>J&apos;accepte les termes et conditions.</translation>
    </message>
    <message>
        <source>I reject the terms and conditions.</source>
        <translation>Je refuse les termes et conditions.</translation>
    </message>
    <message>
        <source>The license agreement could not be loaded: setup.xml names no file for it.</source>
        <translation>Le contrat de licence n&apos;a pas pu être chargé : setup.xml ne nomme aucun fichier pour lui.</translation>
    </message>
    <message>
        <source>The license agreement could not be loaded from %1.</source>
        <translation>Le contrat de licence n&apos;a pas pu être chargé depuis %1.</translation>
    </message>
    <message>
        <source>The license agreement &quot;%1&quot; was found but could not be read: %2.</source>
        <translation>Le contrat de licence « %1 » a été trouvé mais n&apos;a pas pu être lu : %2.</translation>
    </message>
</context>
<context>
    <name>TStpBrowsePage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>Programme d&apos;installation de {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>&amp;Parcourir</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>&amp;Modifier</translation>
    </message>
</context>
<context>
    <name>TStpComponentPage</name>
    <message>
        <source>Please choose components for {product} {version} {variant}</source>
        <translation>Veuillez choisir les composants de {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Choose components from the list above.</source>
        <translation>Choisissez des composants dans la liste ci-dessus.</translation>
    </message>
    <message>
        <source>Please choose which components you would like Setup to install</source>
        <translation>Veuillez choisir les composants que le programme d&apos;installation doit installer</translation>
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
        <translation>Sélectionnez la destination de {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Select the directory where you would like to install the {product} documentation.  You must have permission to write to this directory.</source>
        <translation>Sélectionnez le répertoire dans lequel vous souhaitez installer la documentation de {product}. Vous devez disposer des droits d&apos;écriture sur ce répertoire.</translation>
    </message>
    <message>
        <source>Install the {product} {version} {variant} to:</source>
        <translation>Installer {product} {version} {variant} dans :</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>&amp;Modifier</translation>
    </message>
    <message>
        <source>Select writable destination...</source>
        <translation>Sélectionner une destination accessible en écriture...</translation>
    </message>
    <message>
        <source>You do not have permission to write to %1</source>
        <translation>Vous n&apos;avez pas l&apos;autorisation d&apos;écrire dans %1</translation>
    </message>
    <message>
        <source>The path is on a filesystem which does not have enough free space to accommodate the documentation. The filesystem has %2 MB free; %3 MB are required.</source>
        <translation>Le chemin se trouve sur un système de fichiers qui ne dispose pas de suffisamment d&apos;espace libre pour la documentation. Le système de fichiers dispose de %2 Mo libres ; %3 Mo sont nécessaires.</translation>
    </message>
    <message>
        <source>The directory %1 is not empty.  Select Continue if you would like to install to this destination anyway, or Change to choose an alternate destination.</source>
        <translation>Le répertoire %1 n&apos;est pas vide. Sélectionnez « Continuer » si vous souhaitez tout de même installer à cet emplacement, ou « Modifier » pour choisir une autre destination.</translation>
    </message>
    <message>
        <source>Choose a destination folder with Change.</source>
        <translation>Choisissez un dossier de destination avec « Modifier ».</translation>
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
        <translation> et </translation>
    </message>
    <message>
        <source>Unknown error code: (%1)</source>
        <translation>Code d&apos;erreur inconnu : (%1)</translation>
    </message>
    <message>
        <source>{display_name} cannot be deselected because it is required by {scheduled_requirement_list}.</source>
        <translation>{display_name} ne peut pas être désélectionné, car il est requis par {scheduled_requirement_list}.</translation>
    </message>
    <message>
        <source>{display_name} cannot be deselected because it is an essential component.</source>
        <translation>{display_name} ne peut pas être désélectionné, car il s&apos;agit d&apos;un composant essentiel.</translation>
    </message>
    <message>
        <source>{display_name} is optional.</source>
        <translation>{display_name} est facultatif.</translation>
    </message>
    <message>
        <source>{display_name} is installed only when another component requires it.</source>
        <translation>{display_name} n&apos;est installé que si un autre composant le requiert.</translation>
    </message>
</context>
<context>
    <name>TStpInstExeHandler</name>
    <message>
        <source>Could not locate instexe executable (%1).</source>
        <translation>Impossible de trouver l&apos;exécutable instexe (%1).</translation>
    </message>
    <message>
        <source>Could not launch executable (%1).</source>
        <translation>Impossible de lancer l&apos;exécutable (%1).</translation>
    </message>
    <message>
        <source>%1: the installer program ended with exit status %2</source>
        <translation>%1 : le programme d&apos;installation s&apos;est terminé avec le code de sortie %2</translation>
    </message>
    <message>
        <source>%1: the installer program was ended by signal %2</source>
        <translation>%1 : le programme d&apos;installation a été arrêté par le signal %2</translation>
    </message>
</context>
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Setup</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user privilege.</source>
        <translation>Pour installer ce paquet, vous devez disposer des privilèges de super-utilisateur.</translation>
    </message>
    <message>
        <source>Could not locate rpm executable (%1).</source>
        <translation>Impossible de trouver l&apos;exécutable rpm (%1).</translation>
    </message>
    <message>
        <source>%1: the package tool ended with exit status %2</source>
        <translation>%1 : l&apos;outil de paquets s&apos;est terminé avec le code de sortie %2</translation>
    </message>
    <message>
        <source>%1: the package tool was ended by signal %2</source>
        <translation>%1 : l&apos;outil de paquets a été arrêté par le signal %2</translation>
    </message>
    <message>
        <source>%1: the package tool installs none of the packages while some are installed already; not installed: %2</source>
        <translation>%1 : l&apos;outil de paquets n&apos;installe aucun des paquets tant que certains sont déjà installés ; non installés : %2</translation>
    </message>
    <message>
        <source>Could not launch rpm executable (%1).</source>
        <translation>Impossible de lancer l&apos;exécutable rpm (%1).</translation>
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
        <translation># Ce fichier contient les statistiques d&apos;utilisation du disque pour {product} {version} {variant}
# Pour générer ce fichier, l&apos;espace libre disponible a été suivi sur tous les systèmes
# de fichiers montés. Si le logiciel a été installé sur le lecteur système ou sur un
# système de fichiers contenant les fichiers temporaires, les résultats peuvent ne pas
# refléter précisément l&apos;espace nécessaire à l&apos;installation de ce logiciel
#
# Les colonnes de la sortie ci-dessous sont les suivantes :
# 1) chemin du système de fichiers
# 2) heure du premier échantillon
# 3) valeur du premier échantillon
# 4) heure du dernier échantillon
# 5) valeur du dernier échantillon
# 6) valeur d&apos;échantillon la plus basse
# 7) nombre d&apos;échantillons
#---------------------------------------
</translation>
    </message>
    <message>
        <source>Installing {product} {version} {variant}</source>
        <translation>Installation de {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Installation</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>{product} Setup is preparing to install the following software. Please wait...</source>
        <translation>Le programme d&apos;installation de {product} se prépare à installer les logiciels suivants. Veuillez patienter...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Installation en cours...</translation>
    </message>
    <message>
        <source>{product} Setup failed to install the following software.</source>
        <translation>Le programme d&apos;installation de {product} n&apos;a pas pu installer les logiciels suivants.</translation>
    </message>
    <message>
        <source>{product} is up to date.</source>
        <translation>{product} est à jour.</translation>
    </message>
    <message>
        <source>{product} Setup has finished installing the following software.</source>
        <translation>Le programme d&apos;installation de {product} a terminé l&apos;installation des logiciels suivants.</translation>
    </message>
    <message>
        <source>[%1 characters of earlier messages from %2 left out]</source>
        <translation>[%1 caractères de messages antérieurs de %2 omis]</translation>
    </message>
</context>
<context>
    <name>TStpManager</name>
    <message>
        <source>its root element is &quot;%1&quot;, not &quot;setup&quot;</source>
        <translation>son élément racine est « %1 » et non « setup »</translation>
    </message>
    <message>
        <source>The component &quot;%1&quot; names the handler type &quot;%2&quot;, which does not exist.</source>
        <translation>Le composant « %1 » indique le type de gestionnaire « %2 », qui n&apos;existe pas.</translation>
    </message>
    <message>
        <source>The component &quot;%1&quot; requires the feature &quot;%2&quot;, which no component provides.</source>
        <translation>Le composant « %1 » requiert la fonctionnalité « %2 », qu&apos;aucun composant ne fournit.</translation>
    </message>
    <message>
        <source>number %1</source>
        <translation>numéro %1</translation>
    </message>
    <message>
        <source>The setup configuration &quot;setup.xml&quot; could not be found. Nothing can be installed.</source>
        <translation>La configuration d&apos;installation « setup.xml » est introuvable. Rien ne peut être installé.</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; was found but could not be read: %2 at line %3. Nothing can be installed.</source>
        <translation>La configuration d&apos;installation « %1 » a été trouvée mais n&apos;a pas pu être lue : %2 à la ligne %3. Rien ne peut être installé.</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; was found but could not be read: %2. Nothing can be installed.</source>
        <translation>La configuration d&apos;installation « %1 » a été trouvée mais n&apos;a pas pu être lue : %2. Rien ne peut être installé.</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; has errors:&lt;br&gt;%2&lt;br&gt;Nothing can be installed.</source>
        <translation>La configuration d&apos;installation « %1 » contient des erreurs :&lt;br&gt;%2&lt;br&gt;Rien ne peut être installé.</translation>
    </message>
</context>
<context>
    <name>TStpRebootPage</name>
    <message>
        <source>Reboot Required </source>
        <translation>Redémarrage nécessaire </translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Résumé</translation>
    </message>
    <message>
        <source>One of the setup components of {product} {version} needs to have the system rebooted in order to complete installation. Please reboot your computer.</source>
        <translation>L&apos;un des composants d&apos;installation de {product} {version} nécessite le redémarrage du système pour terminer l&apos;installation. Veuillez redémarrer votre ordinateur.</translation>
    </message>
    <message>
        <source>Shutdown and re-start the system now.</source>
        <translation>Arrêter et redémarrer le système maintenant.</translation>
    </message>
    <message>
        <source>{product} setup needs to reboot the system to complete installation.</source>
        <translation>Le programme d&apos;installation de {product} doit redémarrer le système pour terminer l&apos;installation.</translation>
    </message>
</context>
<context>
    <name>TStpRequirementsPage</name>
    <message>
        <source>System Requirements for {product} {version} {variant}</source>
        <translation>Configuration requise pour {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>Introduction</translation>
    </message>
    <message>
        <source>
{install_peak} of disk space are required for installation of the software and there are no volumes on this system  that have enough free space available. </source>
        <translation>
L&apos;installation du logiciel nécessite {install_peak} d&apos;espace disque et aucun volume de ce système ne dispose de suffisamment d&apos;espace libre. </translation>
    </message>
    <message>
        <source>
{system_peak} of disk space are required on the system volume ( {system_volume_path} ) </source>
        <translation>
{system_peak} d&apos;espace disque sont nécessaires sur le volume système ( {system_volume_path} ) </translation>
    </message>
    <message>
        <source>
{temp_peak} of disk space are required on the temporary volume ( {temp_volume_path} ) </source>
        <translation>
{temp_peak} d&apos;espace disque sont nécessaires sur le volume temporaire ( {temp_volume_path} ) </translation>
    </message>
    <message>
        <source>

If you free space now, this page will be updated to show the results. Note that due to rounding errors and other factors the installation system may require more disk space than requested here. You can continue the installation without addressing these requirements but the installation may fail as a result.</source>
        <translation>

Si vous libérez de l&apos;espace maintenant, cette page sera mise à jour pour afficher le résultat. Notez qu&apos;en raison d&apos;erreurs d&apos;arrondi et d&apos;autres facteurs, le système d&apos;installation peut nécessiter plus d&apos;espace disque que celui indiqué ici. Vous pouvez poursuivre l&apos;installation sans satisfaire ces exigences, mais elle risque alors d&apos;échouer.</translation>
    </message>
    <message>
        <source>System &amp; Temporary (%1)</source>
        <translation>Système &amp; temporaire (%1)</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>Système (%1)</translation>
    </message>
    <message>
        <source>Temporary (%1)</source>
        <translation>Temporaire (%1)</translation>
    </message>
</context>
<context>
    <name>TStpTembraDocsHandler</name>
    <message>
        <source>no destination directory was chosen</source>
        <translation>aucun répertoire de destination n&apos;a été choisi</translation>
    </message>
    <message>
        <source>Copy failed: %1</source>
        <translation>Échec de la copie : %1</translation>
    </message>
    <message>
        <source>no documentation directory was found</source>
        <translation>aucun répertoire de documentation n&apos;a été trouvé</translation>
    </message>
    <message>
        <source>%1 is not a directory</source>
        <translation>%1 n&apos;est pas un répertoire</translation>
    </message>
    <message>
        <source>%1 is a symbolic link</source>
        <translation>%1 est un lien symbolique</translation>
    </message>
    <message>
        <source>%1 is a symbolic link that leads out of the documentation</source>
        <translation>%1 est un lien symbolique qui mène hors de la documentation</translation>
    </message>
    <message>
        <source>%1 is a symbolic link to a directory that holds it</source>
        <translation>%1 est un lien symbolique vers un répertoire qui le contient</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>aborted

You may want to remove any files copied to %1.</source>
        <translation>interrompu

Vous pouvez supprimer les fichiers déjà copiés dans %1.</translation>
    </message>
    <message>
        <source>documentation directory %1 not found</source>
        <translation>répertoire de documentation %1 introuvable</translation>
    </message>
</context>
<context>
    <name>TStpTembraDocsIntroPage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>Programme d&apos;installation de {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Welcome to the {product} {version} {variant} installer.&lt;p&gt;This utility will guide you through the process of installing your documentation. If you choose to not install the documentation, you can read it directly off this DVD. &lt;p&gt;For further details, please refer to the installation guide, provided as a PDF file, on the {product} {version} installation DVD.&lt;p&gt;Click Continue to install the {product} {version} {variant}.</source>
        <translation>Bienvenue dans le programme d&apos;installation de {product} {version} {variant}.&lt;p&gt;Cet utilitaire vous guide tout au long de l&apos;installation de votre documentation. Si vous choisissez de ne pas installer la documentation, vous pouvez la consulter directement depuis ce DVD. &lt;p&gt;Pour plus de détails, consultez le guide d&apos;installation, fourni au format PDF sur le DVD d&apos;installation de {product} {version}.&lt;p&gt;Cliquez sur « Continuer » pour installer {product} {version} {variant}.</translation>
    </message>
</context>
<context>
    <name>TStpUnpackPage</name>
    <message>
        <source>Unpacking software </source>
        <translation>Décompression du logiciel </translation>
    </message>
    <message>
        <source>Unpacking software</source>
        <translation>Décompression du logiciel</translation>
    </message>
    <message>
        <source>There was an error unpacking the setup files to %1. Please verify that that path exists and is writable. You can click &apos;Back&apos; to specify a new path and try again.</source>
        <translation>Une erreur s&apos;est produite lors de la décompression des fichiers d&apos;installation dans %1. Vérifiez que ce chemin existe et qu&apos;il est accessible en écriture. Vous pouvez cliquer sur « Précédent » pour indiquer un nouveau chemin et réessayer.</translation>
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
        <translation>L&apos;installation est en cours. La fenêtre pourra être fermée lorsqu&apos;elle sera terminée.</translation>
    </message>
</context>
<context>
    <name>stpCompletePage_init</name>
    <message>
        <source>Installation completed successfully</source>
        <translation>Installation terminée avec succès</translation>
    </message>
    <message>
        <source>Installation Succeeded</source>
        <translation>Installation réussie</translation>
    </message>
    <message>
        <source>The Help for your installed product is internet-based. It will be accessed automatically provided you have an internet connection. If you require a local copy to be installed, you can obtain it from: </source>
        <translation>L&apos;aide de votre produit installé est disponible sur Internet. Elle est consultée automatiquement si vous disposez d&apos;une connexion Internet. Si vous avez besoin d&apos;installer une copie locale, vous pouvez l&apos;obtenir à l&apos;adresse suivante : </translation>
    </message>
    <message>
        <source>The software was successfully installed.</source>
        <translation>Le logiciel a été installé avec succès.</translation>
    </message>
    <message>
        <source>Installation failed</source>
        <translation>Échec de l&apos;installation</translation>
    </message>
    <message>
        <source>Installation Failed</source>
        <translation>Échec de l&apos;installation</translation>
    </message>
    <message>
        <source>The software could not be installed. The messages of the installation page tell what went wrong.</source>
        <translation>Le logiciel n&apos;a pas pu être installé. Les messages de la page d&apos;installation indiquent ce qui s&apos;est mal passé.</translation>
    </message>
    <message>
        <source>Installation not recorded</source>
        <translation>Installation non enregistrée</translation>
    </message>
    <message>
        <source>Installation Not Recorded</source>
        <translation>Installation non enregistrée</translation>
    </message>
    <message>
        <source>The software was installed, but its install record could not be written: %1</source>
        <translation>Le logiciel a été installé, mais son enregistrement d&apos;installation n&apos;a pas pu être écrit : %1</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_build</name>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_form</name>
    <message>
        <source>Install Path:</source>
        <translation>Chemin d&apos;installation :</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Parcourir...</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_init</name>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Installing this software requires {space_required} of space.</source>
        <translation>L&apos;installation de ce logiciel nécessite {space_required} d&apos;espace.</translation>
    </message>
    <message>
        <source>Select the volume where you want to install the {product} software.</source>
        <translation>Sélectionnez le volume sur lequel vous souhaitez installer le logiciel {product}.</translation>
    </message>
    <message>
        <source>Select a Destination.</source>
        <translation>Sélectionnez une destination.</translation>
    </message>
    <message>
        <source>Choose an Installation Directory</source>
        <translation>Choisir un répertoire d&apos;installation</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 Go</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 Mo</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 Ko</translation>
    </message>
    <message>
        <source>&lt;center&gt;&lt;b&gt;{volumetitle}&lt;/b&gt;&lt;br/&gt;{volumefree} free&lt;br/&gt;{volumetotal} total&lt;/center&gt;</source>
        <translation>&lt;center&gt;&lt;b&gt;{volumetitle}&lt;/b&gt;&lt;br/&gt;{volumefree} libres&lt;br/&gt;{volumetotal} au total&lt;/center&gt;</translation>
    </message>
    <message>
        <source>{product} cannot be installed on this volume because there is not enough space available. Installing this software requires {spacerequired} of space.</source>
        <translation>{product} ne peut pas être installé sur ce volume, car l&apos;espace disponible est insuffisant. L&apos;installation de ce logiciel nécessite {spacerequired} d&apos;espace.</translation>
    </message>
    <message>
        <source>Installing this software requires {spacerequired} of space.&lt;br/&gt;&lt;br/&gt;You have chosen to install this software on the disk </source>
        <translation>L&apos;installation de ce logiciel nécessite {spacerequired} d&apos;espace.&lt;br/&gt;&lt;br/&gt;Vous avez choisi d&apos;installer ce logiciel sur le disque </translation>
    </message>
    <message>
        <source>Select the volume where you want to install the software.</source>
        <translation>Sélectionnez le volume sur lequel vous souhaitez installer le logiciel.</translation>
    </message>
    <message>
        <source>Enter the folder to install the software into.</source>
        <translation>Saisissez le dossier dans lequel installer le logiciel.</translation>
    </message>
    <message>
        <source>The install location must be a full path, beginning with &quot;/&quot;.</source>
        <translation>L’emplacement d’installation doit être un chemin complet commençant par « / ».</translation>
    </message>
</context>
<context>
    <name>stpIntroPage_form</name>
    <message>
        <source>You will be guided through the steps necessary to install this software</source>
        <translation>Vous allez être guidé à travers les étapes nécessaires à l&apos;installation de ce logiciel</translation>
    </message>
</context>
<context>
    <name>stpIntroPage_init</name>
    <message>
        <source>Introduction</source>
        <translation>Introduction</translation>
    </message>
    <message>
        <source>Welcome to the {product} Installer</source>
        <translation>Bienvenue dans le programme d&apos;installation de {product}</translation>
    </message>
    <message>
        <source>Welcome to the Installer</source>
        <translation>Bienvenue dans le programme d&apos;installation</translation>
    </message>
</context>
</TS>

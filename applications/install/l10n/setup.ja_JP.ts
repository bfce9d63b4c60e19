<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>CategoryPaths</name>
    <message>
        <source>Administrative Tasks</source>
        <translation>管理タスク</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
</context>
<context>
    <name>KivResource</name>
    <message>
        <source>Not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
</context>
<context>
    <name>SetupInstallAction_init</name>
    <message>
        <source>Install {product}</source>
        <translation>{product} のインストール</translation>
    </message>
    <message>
        <source>Install Software</source>
        <translation>ソフトウェアのインストール</translation>
    </message>
</context>
<context>
    <name>TKivHomePage</name>
    <message>
        <source>Welcome to the Brevicor Marvolent Wizard</source>
        <translation>Brevicor Marvolent ウィザードへようこそ</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Please select a task</source>
        <translation>タスクを選択してください</translation>
    </message>
    <message>
        <source>Please wait while the list of available tasks is generated...</source>
        <translation>利用可能なタスクの一覧を作成しています。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>Updating task list...</source>
        <translation>タスク一覧を更新しています...</translation>
    </message>
    <message>
        <source>This tool will help you configure your Brevicor software. Please select a task from the list below and click the button labeled &apos;Next&apos; to begin.</source>
        <translation>このツールは Brevicor ソフトウェアの設定を支援します。下の一覧からタスクを選択し、[次へ] ボタンをクリックして開始してください。</translation>
    </message>
</context>
<context>
    <name>TKivNumberFormatter</name>
    <message>
        <source>Thousands Separator</source>
        <comment>,</comment>
        <translation>,</translation>
    </message>
</context>
<context>
    <name>TKivPluginManager</name>
    <message>
        <source>Finding tasks...</source>
        <translation>タスクを検索しています...</translation>
    </message>
</context>
<context>
    <name>TKivPluginWidget</name>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>続行</translation>
    </message>
    <message>
        <source>Welcome to the Brevicor Marvolent Wizard</source>
        <translation>Brevicor Marvolent ウィザードへようこそ</translation>
    </message>
</context>
<context>
    <name>TKivXmlNode</name>
    <message>
        <source>elements are nested more than %1 levels deep</source>
        <translation>要素の入れ子が %1 階層を超えています</translation>
    </message>
</context>
<context>
    <name>TStpAgreementPage</name>
    <message>
        <source>License Agreement</source>
        <translation>使用許諾契約</translation>
    </message>
    <message>
        <source>License</source>
        <translation>ライセンス</translation>
    </message>
    <message>
        <source>Country or Region: </source>
        <translation>国または地域: </translation>
    </message>
    <message>
        <source>I accept the terms and conditions.</source>
        <translation>使用条件に同意します。</translation>
    </message>
    <message>
        <source>I reject the terms and conditions.</source>
        <translation>使用条件に同意しません。</translation>
    </message>
    <message>
        <source>The license agreement could not be loaded: setup.xml names no file for it.</source>
        <translation>使用許諾契約を読み込めませんでした: setup.xml にそのファイルが指定されていません。</translation>
    </message>
    <message>
        <source>The license agreement could not be loaded from %1.</source>
        <translation>使用許諾契約を %1 から読み込めませんでした。</translation>
    </message>
    <message>
        <source>The license agreement &quot;%1&quot; was found but could not be read: %2.</source>
        <translation>使用許諾契約 &quot;%1&quot; は見つかりましたが、読み込めませんでした: %2。</translation>
    </message>
</context>
<context>
    <name>TStpBrowsePage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>{product} {version} {variant} インストーラ</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>構成</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>参照(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>変更(&amp;C)</translation>
    </message>
</context>
<context>
    <name>TStpComponentPage</name>
    <message>
        <source>Please choose components for {product} {version} {variant}</source>
        <translation>{product} {version} {variant} のコンポーネントを選択してください</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>構成</translation>
    </message>
    <message>
        <source>Choose components from the list above.</source>
        <translation>上の一覧からコンポーネントを選択してください。</translation>
    </message>
    <message>
        <source>Please choose which components you would like Setup to install</source>
        <translation>セットアップでインストールするコンポーネントを選択してください</translation>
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
        <translation>{product} {version} {variant} のインストール先の選択</translation>
    </message>
    <message>
        <source>Select the directory where you would like to install the {product} documentation.  You must have permission to write to this directory.</source>
        <translation>{product} のドキュメントをインストールするディレクトリを選択してください。このディレクトリへの書き込み権限が必要です。</translation>
    </message>
    <message>
        <source>Install the {product} {version} {variant} to:</source>
        <translation>{product} {version} {variant} のインストール先:</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>変更(&amp;C)</translation>
    </message>
    <message>
        <source>Select writable destination...</source>
        <translation>書き込み可能なインストール先を選択...</translation>
    </message>
    <message>
        <source>You do not have permission to write to %1</source>
        <translation>%1 への書き込み権限がありません</translation>
    </message>
    <message>
        <source>The path is on a filesystem which does not have enough free space to accommodate the documentation. The filesystem has %2 MB free; %3 MB are required.</source>
        <translation>このパスのファイルシステムには、ドキュメントを格納するのに十分な空き容量がありません。ファイルシステムの空き容量は %2 MB で、%3 MB が必要です。</translation>
    </message>
    <message>
        <source>The directory %1 is not empty.  Select Continue if you would like to install to this destination anyway, or Change to choose an alternate destination.</source>
        <translation>ディレクトリ %1 は空ではありません。このままこの場所にインストールする場合は [続行] を、別のインストール先を選択する場合は [変更] を選択してください。</translation>
    </message>
    <message>
        <source>Choose a destination folder with Change.</source>
        <translation>「変更」で保存先フォルダーを選択してください。</translation>
    </message>
</context>
<context>
    <name>TStpHandler</name>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source> and </source>
        <translation>と</translation>
    </message>
    <message>
        <source>Unknown error code: (%1)</source>
        <translation>不明なエラー コード: (%1)</translation>
    </message>
    <message>
        <source>{display_name} cannot be deselected because it is required by {scheduled_requirement_list}.</source>
        <translation>{display_name} は {scheduled_requirement_list} に必要なため、選択を解除できません。</translation>
    </message>
    <message>
        <source>{display_name} cannot be deselected because it is an essential component.</source>
        <translation>{display_name} は必須コンポーネントのため、選択を解除できません。</translation>
    </message>
    <message>
        <source>{display_name} is optional.</source>
        <translation>{display_name} はオプションです。</translation>
    </message>
    <message>
        <source>{display_name} is installed only when another component requires it.</source>
        <translation>{display_name} は、他のコンポーネントが必要とする場合にのみインストールされます。</translation>
    </message>
</context>
<context>
    <name>TStpInstExeHandler</name>
    <message>
        <source>Could not locate instexe executable (%1).</source>
        <translation>instexe 実行ファイル (%1) が見つかりませんでした。</translation>
    </message>
    <message>
        <source>Could not launch executable (%1).</source>
        <translation>実行ファイルを起動できませんでした (%1)。</translation>
    </message>
    <message>
        <source>%1: the installer program ended with exit status %2</source>
        <translation>%1: インストーラープログラムは終了ステータス %2 で終了しました</translation>
    </message>
    <message>
        <source>%1: the installer program was ended by signal %2</source>
        <translation>%1: インストーラープログラムはシグナル %2 により終了されました</translation>
    </message>
</context>
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user privilege.</source>
        <translation>このパッケージをインストールするには、スーパーユーザー権限が必要です。</translation>
    </message>
    <message>
        <source>Could not locate rpm executable (%1).</source>
        <translation>rpm 実行ファイル (%1) が見つかりませんでした。</translation>
    </message>
    <message>
        <source>%1: the package tool ended with exit status %2</source>
        <translation>%1: パッケージツールは終了ステータス %2 で終了しました</translation>
    </message>
    <message>
        <source>%1: the package tool was ended by signal %2</source>
        <translation>%1: パッケージツールはシグナル %2 により終了されました</translation>
    </message>
    <message>
        <source>%1: the package tool installs none of the packages while some are installed already; not installed: %2</source>
        <translation>%1: 一部のパッケージが既にインストールされているため、パッケージツールはどのパッケージもインストールしません。未インストール: %2</translation>
    </message>
    <message>
        <source>Could not launch rpm executable (%1).</source>
        <translation>rpm 実行ファイルを起動できませんでした (%1)。</translation>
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
        <translation># このファイルには {product} {version} {variant} のディスク使用量の統計が含まれています
# このファイルを作成するために、マウントされているすべてのファイルシステムの
# 空き容量を追跡しました。ソフトウェアをシステム ドライブまたは一時ファイルを
# 格納するファイルシステムにインストールした場合、結果はこのソフトウェアの
# インストールに必要な容量を正確に反映していない可能性があります
#
# 以下の出力の各列は次のとおりです:
# 1) ファイルシステムのパス
# 2) 最初のサンプルの時刻
# 3) 最初のサンプルの値
# 4) 最後のサンプルの時刻
# 5) 最後のサンプルの値
# 6) サンプルの最小値
# 7) サンプル数
#---------------------------------------
</translation>
    </message>
    <message>
        <source>Installing {product} {version} {variant}</source>
        <translation>{product} {version} {variant} をインストールしています</translation>
    </message>
    <message>
        <source>Installation</source>
        <translation>インストール</translation>
    </message>
    <message>
        <source>{product} Setup is preparing to install the following software. Please wait...</source>
        <translation>{product} セットアップは次のソフトウェアのインストールを準備しています。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>インストールしています...</translation>
    </message>
    <message>
        <source>{product} Setup failed to install the following software.</source>
        <translation>{product} セットアップは次のソフトウェアをインストールできませんでした。</translation>
    </message>
    <message>
        <source>{product} is up to date.</source>
        <translation>{product} は最新の状態です。</translation>
    </message>
    <message>
        <source>{product} Setup has finished installing the following software.</source>
        <translation>{product} セットアップは次のソフトウェアのインストールを完了しました。</translation>
    </message>
    <message>
        <source>[%1 characters of earlier messages from %2 left out]</source>
        <translation>[%2 の以前のメッセージ %1 文字を省略しました]</translation>
    </message>
</context>
<context>
    <name>TStpManager</name>
    <message>
        <source>its root element is &quot;%1&quot;, not &quot;setup&quot;</source>
        <translation>ルート要素が &quot;setup&quot; ではなく &quot;%1&quot; です</translation>
    </message>
    <message>
        <source>The component &quot;%1&quot; names the handler type &quot;%2&quot;, which does not exist.</source>
        <translation>コンポーネント &quot;%1&quot; が指定するハンドラーの種類 &quot;%2&quot; は存在しません。</translation>
    </message>
    <message>
        <source>The component &quot;%1&quot; requires the feature &quot;%2&quot;, which no component provides.</source>
        <translation>コンポーネント &quot;%1&quot; が必要とする機能 &quot;%2&quot; を提供するコンポーネントがありません。</translation>
    </message>
    <message>
        <source>number %1</source>
        <translation>%1 番目</translation>
    </message>
    <message>
        <source>The setup configuration &quot;setup.xml&quot; could not be found. Nothing can be installed.</source>
        <translation>セットアップ構成ファイル &quot;setup.xml&quot; が見つかりません。何もインストールできません。</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; was found but could not be read: %2 at line %3. Nothing can be installed.</source>
        <translation>セットアップ構成ファイル &quot;%1&quot; は見つかりましたが、読み込めませんでした: %2 (%3 行目)。何もインストールできません。</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; was found but could not be read: %2. Nothing can be installed.</source>
        <translation>セットアップ構成ファイル &quot;%1&quot; は見つかりましたが、読み込めませんでした: %2。何もインストールできません。</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; has errors:&lt;br&gt;%2&lt;br&gt;Nothing can be installed.</source>
        <translation>セットアップ構成ファイル &quot;%1&quot; にエラーがあります:&lt;br&gt;%2&lt;br&gt;何もインストールできません。</translation>
    </message>
</context>
<context>
    <name>TStpRebootPage</name>
    <message>
        <source>Reboot Required </source>
        <translation>再起動が必要です </translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>概要</translation>
    </message>
    <message>
        <source>One of the setup components of {product} {version} needs to have the system rebooted in order to complete installation. Please reboot your computer.</source>
        <translation>{product} {version} のセットアップ コンポーネントの 1 つで、インストールを完了するためにシステムの再起動が必要です。コンピューターを再起動してください。</translation>
    </message>
    <message>
        <source>Shutdown and re-start the system now.</source>
        <translation>今すぐシステムをシャットダウンして再起動する。</translation>
    </message>
    <message>
        <source>{product} setup needs to reboot the system to complete installation.</source>
        <translation>インストールを完了するには、{product} セットアップでシステムを再起動する必要があります。</translation>
    </message>
</context>
<context>
    <name>TStpRequirementsPage</name>
    <message>
        <source>System Requirements for {product} {version} {variant}</source>
        <translation>{product} {version} {variant} のシステム要件</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>はじめに</translation>
    </message>
    <message>
        <source>
{install_peak} of disk space are required for installation of the software and there are no volumes on this system  that have enough free space available. </source>
        <translation>
ソフトウェアのインストールには {install_peak} のディスク領域が必要ですが、このシステムには十分な空き領域のあるボリュームがありません。 </translation>
    </message>
    <message>
        <source>
{system_peak} of disk space are required on the system volume ( {system_volume_path} ) </source>
        <translation>
システム ボリューム ( {system_volume_path} ) に {system_peak} のディスク領域が必要です </translation>
    </message>
    <message>
        <source>
{temp_peak} of disk space are required on the temporary volume ( {temp_volume_path} ) </source>
        <translation>
一時ボリューム ( {temp_volume_path} ) に {temp_peak} のディスク領域が必要です </translation>
    </message>
    <message>
        <source>

If you free space now, this page will be updated to show the results. Note that due to rounding errors and other factors the installation system may require more disk space than requested here. You can continue the installation without addressing these requirements but the installation may fail as a result.</source>
        <translation>

今すぐ空き領域を増やすと、このページが更新されて結果が表示されます。丸め誤差などの要因により、インストール システムはここに示された以上のディスク領域を必要とする場合があります。これらの要件を満たさずにインストールを続行することもできますが、その場合インストールが失敗する可能性があります。</translation>
    </message>
    <message>
        <source>System &amp; Temporary (%1)</source>
        <translation>システム &amp; 一時 (%1)</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>システム (%1)</translation>
    </message>
    <message>
        <source>Temporary (%1)</source>
        <translation>一時 (%1)</translation>
    </message>
</context>
<context>
    <name>TStpTembraDocsHandler</name>
    <message>
        <source>no destination directory was chosen</source>
        <translation>インストール先ディレクトリが選択されていません</translation>
    </message>
    <message>
        <source>Copy failed: %1</source>
        <translation>コピーに失敗しました: %1</translation>
    </message>
    <message>
        <source>no documentation directory was found</source>
        <translation>ドキュメント ディレクトリが見つかりませんでした</translation>
    </message>
    <message>
        <source>%1 is not a directory</source>
        <translation>%1 はディレクトリではありません</translation>
    </message>
    <message>
        <source>%1 is a symbolic link</source>
        <translation>%1 はシンボリック リンクです</translation>
    </message>
    <message>
        <source>%1 is a symbolic link that leads out of the documentation</source>
        <translation>%1 はドキュメントの外を指すシンボリック リンクです</translation>
    </message>
    <message>
        <source>%1 is a symbolic link to a directory that holds it</source>
        <translation>%1 は自身を含むディレクトリへのシンボリック リンクです</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 は通常のファイルではありません</translation>
    </message>
    <message>
        <source>aborted

You may want to remove any files copied to %1.</source>
        <translation>中止されました

%1 にコピーされたファイルを削除することをお勧めします。</translation>
    </message>
    <message>
        <source>documentation directory %1 not found</source>
        <translation>ドキュメント ディレクトリ %1 が見つかりません</translation>
    </message>
</context>
<context>
    <name>TStpTembraDocsIntroPage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>{product} {version} {variant} インストーラ</translation>
    </message>
    <message>
        <source>Welcome to the {product} {version} {variant} installer.&lt;p&gt;This utility will guide you through the process of installing your documentation. If you choose to not install the documentation, you can read it directly off this DVD. &lt;p&gt;For further details, please refer to the installation guide, provided as a PDF file, on the {product} {version} installation DVD.&lt;p&gt;Click Continue to install the {product} {version} {variant}.</source>
        <translation>{product} {version} {variant} インストーラへようこそ。&lt;p&gt;このユーティリティは、ドキュメントのインストール手順を案内します。ドキュメントをインストールしない場合は、この DVD から直接参照することもできます。&lt;p&gt;詳細については、{product} {version} インストール DVD に PDF ファイルとして収録されているインストール ガイドを参照してください。&lt;p&gt;[続行] をクリックして {product} {version} {variant} をインストールします。</translation>
    </message>
</context>
<context>
    <name>TStpUnpackPage</name>
    <message>
        <source>Unpacking software </source>
        <translation>ソフトウェアを展開しています </translation>
    </message>
    <message>
        <source>Unpacking software</source>
        <translation>ソフトウェアを展開しています</translation>
    </message>
    <message>
        <source>There was an error unpacking the setup files to %1. Please verify that that path exists and is writable. You can click &apos;Back&apos; to specify a new path and try again.</source>
        <translation>セットアップ ファイルを %1 に展開中にエラーが発生しました。パスが存在し、書き込み可能であることを確認してください。[戻る] をクリックして新しいパスを指定し、もう一度やり直すことができます。</translation>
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
        <translation>インストール中です。終了後にウィンドウを閉じることができます。</translation>
    </message>
</context>
<context>
    <name>stpCompletePage_init</name>
    <message>
        <source>Installation completed successfully</source>
        <translation>インストールが正常に完了しました</translation>
    </message>
    <message>
        <source>Installation Succeeded</source>
        <translation>インストール成功</translation>
    </message>
    <message>
        <source>The Help for your installed product is internet-based. It will be accessed automatically provided you have an internet connection. If you require a local copy to be installed, you can obtain it from: </source>
        <translation>インストールした製品のヘルプはインターネット上で提供されます。インターネットに接続していれば自動的にアクセスされます。ローカル コピーをインストールする必要がある場合は、次の場所から入手できます: </translation>
    </message>
    <message>
        <source>The software was successfully installed.</source>
        <translation>ソフトウェアは正常にインストールされました。</translation>
    </message>
    <message>
        <source>Installation failed</source>
        <translation>インストールに失敗しました</translation>
    </message>
    <message>
        <source>Installation Failed</source>
        <translation>インストール失敗</translation>
    </message>
    <message>
        <source>The software could not be installed. The messages of the installation page tell what went wrong.</source>
        <translation>ソフトウェアをインストールできませんでした。問題の内容はインストール ページのメッセージを確認してください。</translation>
    </message>
    <message>
        <source>Installation not recorded</source>
        <translation>インストールは記録されませんでした</translation>
    </message>
    <message>
        <source>Installation Not Recorded</source>
        <translation>インストールは記録されませんでした</translation>
    </message>
    <message>
        <source>The software was installed, but its install record could not be written: %1</source>
        <translation>ソフトウェアはインストールされましたが、インストール記録を書き込めませんでした: %1</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_build</name>
    <message>
        <source>Configuration</source>
        <translation>構成</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_form</name>
    <message>
        <source>Install Path:</source>
        <translation>インストール パス:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>参照...</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_init</name>
    <message>
        <source>Configuration</source>
        <translation>構成</translation>
    </message>
    <message>
        <source>Installing this software requires {space_required} of space.</source>
        <translation>このソフトウェアのインストールには {space_required} の空き領域が必要です。</translation>
    </message>
    <message>
        <source>Select the volume where you want to install the {product} software.</source>
        <translation>{product} ソフトウェアをインストールするボリュームを選択してください。</translation>
    </message>
    <message>
        <source>Select a Destination.</source>
        <translation>インストール先を選択してください。</translation>
    </message>
    <message>
        <source>Choose an Installation Directory</source>
        <translation>インストール ディレクトリの選択</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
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
        <translation>&lt;center&gt;&lt;b&gt;{volumetitle}&lt;/b&gt;&lt;br/&gt;空き {volumefree}&lt;br/&gt;合計 {volumetotal}&lt;/center&gt;</translation>
    </message>
    <message>
        <source>{product} cannot be installed on this volume because there is not enough space available. Installing this software requires {spacerequired} of space.</source>
        <translation>空き領域が不足しているため、このボリュームには {product} をインストールできません。このソフトウェアのインストールには {spacerequired} の空き領域が必要です。</translation>
    </message>
    <message>
        <source>Installing this software requires {spacerequired} of space.&lt;br/&gt;&lt;br/&gt;You have chosen to install this software on the disk </source>
        <translation>このソフトウェアのインストールには {spacerequired} の空き領域が必要です。&lt;br/&gt;&lt;br/&gt;このソフトウェアのインストール先として選択したディスク: </translation>
    </message>
    <message>
        <source>Select the volume where you want to install the software.</source>
        <translation>ソフトウェアをインストールするボリュームを選択してください。</translation>
    </message>
    <message>
        <source>Enter the folder to install the software into.</source>
        <translation>ソフトウェアをインストールするフォルダーを入力してください。</translation>
    </message>
    <message>
        <source>The install location must be a full path, beginning with &quot;/&quot;.</source>
        <translation>インストール先は「/」で始まる完全なパスでなければなりません。</translation>
    </message>
</context>
<context>
    <name>stpIntroPage_form</name>
    <message>
        <source>You will be guided through the steps necessary to install this software</source>
        <translation>このソフトウェアのインストールに必要な手順をご案内します</translation>
    </message>
</context>
<context>
    <name>stpIntroPage_init</name>
    <message>
        <source>Introduction</source>
        <translation>はじめに</translation>
    </message>
    <message>
        <source>Welcome to the {product} Installer</source>
        <translation>{product} インストーラへようこそ</translation>
    </message>
    <message>
        <source>Welcome to the Installer</source>
        <translation>インストーラへようこそ</translation>
    </message>
</context>
</TS>

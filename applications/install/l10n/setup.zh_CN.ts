<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>CategoryPaths</name>
    <message>
        <source>Administrative Tasks</source>
        <translation>管理任务</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
</context>
<context>
    <name>KivResource</name>
    <message>
        <source>Not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
</context>
<context>
    <name>SetupInstallAction_init</name>
    <message>
        <source>Install {product}</source>
        <translation>安装 {product}</translation>
    </message>
    <message>
        <source>Install Software</source>
        <translation>安装软件</translation>
    </message>
</context>
<context>
    <name>TKivHomePage</name>
    <message>
        <source>Welcome to the Brevicor Marvolent Wizard</source>
        <translation>欢迎使用 Brevicor Marvolent 向导</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Please select a task</source>
        <translation>请选择一个任务</translation>
    </message>
    <message>
        <source>Please wait while the list of available tasks is generated...</source>
        <translation>正在生成可用任务列表，请稍候...</translation>
    </message>
    <message>
        <source>Updating task list...</source>
        <translation>正在更新任务列表...</translation>
    </message>
    <message>
        <source>This tool will help you configure your Brevicor software. Please select a task from the list below and click the button labeled &apos;Next&apos; to begin.</source>
        <translation>本工具将帮助您配置 Brevicor 软件。请从下面的列表中选择一个任务，然后单击“下一步”按钮开始。</translation>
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
        <translation>正在查找任务...</translation>
    </message>
</context>
<context>
    <name>TKivPluginWidget</name>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Welcome to the Brevicor Marvolent Wizard</source>
        <translation>欢迎使用 Brevicor Marvolent 向导</translation>
    </message>
</context>
<context>
    <name>TKivXmlNode</name>
    <message>
        <source>elements are nested more than %1 levels deep</source>
        <translation>元素嵌套超过 %1 层</translation>
    </message>
</context>
<context>
    <name>TStpAgreementPage</name>
    <message>
        <source>License Agreement</source>
        <translation>许可协议</translation>
    </message>
    <message>
        <source>License</source>
        <translation>许可</translation>
    </message>
    <message>
        <source>Country or Region: </source>
        <translation>国家或地区: </translation>
    </message>
    <message>
        <source>I accept the terms and conditions.</source>
        <translation>我接受这些条款和条件。</translation>
    </message>
    <message>
        <source>I reject the terms and conditions.</source>
        <translation>我拒绝这些条款和条件。</translation>
    </message>
    <message>
        <source>The license agreement could not be loaded: setup.xml names no file for it.</source>
        <translation>无法加载许可协议：setup.xml 未指定其文件。</translation>
    </message>
    <message>
        <source>The license agreement could not be loaded from %1.</source>
        <translation>无法从 %1 加载许可协议。</translation>
    </message>
    <message>
        <source>The license agreement &quot;%1&quot; was found but could not be read: %2.</source>
        <translation>找到了许可协议“%1”，但无法读取：%2。</translation>
    </message>
</context>
<context>
    <name>TStpBrowsePage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>{product} {version} {variant} 安装程序</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>浏览(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>更改(&amp;C)</translation>
    </message>
</context>
<context>
    <name>TStpComponentPage</name>
    <message>
        <source>Please choose components for {product} {version} {variant}</source>
        <translation>请选择 {product} {version} {variant} 的组件</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Choose components from the list above.</source>
        <translation>请从上面的列表中选择组件。</translation>
    </message>
    <message>
        <source>Please choose which components you would like Setup to install</source>
        <translation>请选择您希望安装程序安装的组件</translation>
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
        <translation>选择 {product} {version} {variant} 的目标位置</translation>
    </message>
    <message>
        <source>Select the directory where you would like to install the {product} documentation.  You must have permission to write to this directory.</source>
        <translation>请选择要安装 {product} 文档的目录。您必须具有该目录的写入权限。</translation>
    </message>
    <message>
        <source>Install the {product} {version} {variant} to:</source>
        <translation>将 {product} {version} {variant} 安装到:</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>更改(&amp;C)</translation>
    </message>
    <message>
        <source>Select writable destination...</source>
        <translation>选择可写入的目标位置...</translation>
    </message>
    <message>
        <source>You do not have permission to write to %1</source>
        <translation>您没有写入 %1 的权限</translation>
    </message>
    <message>
        <source>The path is on a filesystem which does not have enough free space to accommodate the documentation. The filesystem has %2 MB free; %3 MB are required.</source>
        <translation>该路径所在的文件系统没有足够的可用空间来容纳文档。该文件系统有 %2 MB 可用空间；需要 %3 MB。</translation>
    </message>
    <message>
        <source>The directory %1 is not empty.  Select Continue if you would like to install to this destination anyway, or Change to choose an alternate destination.</source>
        <translation>目录 %1 不为空。如果仍要安装到此位置，请选择“继续”；如果要选择其他目标位置，请选择“更改”。</translation>
    </message>
    <message>
        <source>Choose a destination folder with Change.</source>
        <translation>请使用“更改”选择目标文件夹。</translation>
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
        <translation>和</translation>
    </message>
    <message>
        <source>Unknown error code: (%1)</source>
        <translation>未知错误代码: (%1)</translation>
    </message>
    <message>
        <source>{display_name} cannot be deselected because it is required by {scheduled_requirement_list}.</source>
        <translation>无法取消选择 {display_name}，因为 {scheduled_requirement_list} 需要它。</translation>
    </message>
    <message>
        <source>{display_name} cannot be deselected because it is an essential component.</source>
        <translation>无法取消选择 {display_name}，因为它是必需的组件。</translation>
    </message>
    <message>
        <source>{display_name} is optional.</source>
        <translation>{display_name} 是可选的。</translation>
    </message>
    <message>
        <source>{display_name} is installed only when another component requires it.</source>
        <translation>仅当其他组件需要时才会安装 {display_name}。</translation>
    </message>
</context>
<context>
    <name>TStpInstExeHandler</name>
    <message>
        <source>Could not locate instexe executable (%1).</source>
        <translation>找不到 instexe 可执行文件 (%1)。</translation>
    </message>
    <message>
        <source>Could not launch executable (%1).</source>
        <translation>无法启动可执行文件 (%1)。</translation>
    </message>
    <message>
        <source>%1: the installer program ended with exit status %2</source>
        <translation>%1：安装程序以退出状态 %2 结束</translation>
    </message>
    <message>
        <source>%1: the installer program was ended by signal %2</source>
        <translation>%1：安装程序被信号 %2 终止</translation>
    </message>
</context>
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Setup</source>
        <translation>安装程序</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user privilege.</source>
        <translation>要安装此软件包，您需要具有超级用户权限。</translation>
    </message>
    <message>
        <source>Could not locate rpm executable (%1).</source>
        <translation>找不到 rpm 可执行文件 (%1)。</translation>
    </message>
    <message>
        <source>%1: the package tool ended with exit status %2</source>
        <translation>%1：软件包工具以退出状态 %2 结束</translation>
    </message>
    <message>
        <source>%1: the package tool was ended by signal %2</source>
        <translation>%1：软件包工具被信号 %2 终止</translation>
    </message>
    <message>
        <source>%1: the package tool installs none of the packages while some are installed already; not installed: %2</source>
        <translation>%1：部分软件包已安装，软件包工具不会安装其中任何一个；未安装：%2</translation>
    </message>
    <message>
        <source>Could not launch rpm executable (%1).</source>
        <translation>无法启动 rpm 可执行文件 (%1)。</translation>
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
        <translation># 此文件包含 {product} {version} {variant} 的磁盘文件使用统计信息
# 为生成此文件，已跟踪所有已挂载文件系统上的可用空间。
# 如果软件安装在系统驱动器或存放临时文件的文件系统上，
# 结果可能无法准确反映安装此软件所需的空间
#
# 以下输出中的各列如下:
# 1) 文件系统路径
# 2) 第一次采样时间
# 3) 第一次采样值
# 4) 最后一次采样时间
# 5) 最后一次采样值
# 6) 最低采样值
# 7) 采样次数
#---------------------------------------
</translation>
    </message>
    <message>
        <source>Installing {product} {version} {variant}</source>
        <translation>正在安装 {product} {version} {variant}</translation>
    </message>
    <message>
        <source>Installation</source>
        <translation>安装</translation>
    </message>
    <message>
        <source>{product} Setup is preparing to install the following software. Please wait...</source>
        <translation>{product} 安装程序正在准备安装以下软件。请稍候...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>正在安装...</translation>
    </message>
    <message>
        <source>{product} Setup failed to install the following software.</source>
        <translation>{product} 安装程序未能安装以下软件。</translation>
    </message>
    <message>
        <source>{product} is up to date.</source>
        <translation>{product} 已是最新版本。</translation>
    </message>
    <message>
        <source>{product} Setup has finished installing the following software.</source>
        <translation>{product} 安装程序已完成以下软件的安装。</translation>
    </message>
    <message>
        <source>[%1 characters of earlier messages from %2 left out]</source>
        <translation>[已省略 %2 的早前消息 %1 个字符]</translation>
    </message>
</context>
<context>
    <name>TStpManager</name>
    <message>
        <source>its root element is &quot;%1&quot;, not &quot;setup&quot;</source>
        <translation>其根元素是“%1”，而不是“setup”</translation>
    </message>
    <message>
        <source>The component &quot;%1&quot; names the handler type &quot;%2&quot;, which does not exist.</source>
        <translation>组件“%1”指定的处理程序类型“%2”不存在。</translation>
    </message>
    <message>
        <source>The component &quot;%1&quot; requires the feature &quot;%2&quot;, which no component provides.</source>
        <translation>组件“%1”需要功能“%2”，但没有组件提供该功能。</translation>
    </message>
    <message>
        <source>number %1</source>
        <translation>第 %1 个</translation>
    </message>
    <message>
        <source>The setup configuration &quot;setup.xml&quot; could not be found. Nothing can be installed.</source>
        <translation>找不到安装配置文件“setup.xml”。无法安装任何内容。</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; was found but could not be read: %2 at line %3. Nothing can be installed.</source>
        <translation>找到了安装配置文件“%1”，但无法读取：第 %3 行，%2。无法安装任何内容。</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; was found but could not be read: %2. Nothing can be installed.</source>
        <translation>找到了安装配置文件“%1”，但无法读取：%2。无法安装任何内容。</translation>
    </message>
    <message>
        <source>The setup configuration &quot;%1&quot; has errors:&lt;br&gt;%2&lt;br&gt;Nothing can be installed.</source>
        <translation>安装配置文件“%1”有错误：&lt;br&gt;%2&lt;br&gt;无法安装任何内容。</translation>
    </message>
</context>
<context>
    <name>TStpRebootPage</name>
    <message>
        <source>Reboot Required </source>
        <translation>需要重新启动 </translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>摘要</translation>
    </message>
    <message>
        <source>One of the setup components of {product} {version} needs to have the system rebooted in order to complete installation. Please reboot your computer.</source>
        <translation>{product} {version} 的某个安装组件需要重新启动系统才能完成安装。请重新启动计算机。</translation>
    </message>
    <message>
        <source>Shutdown and re-start the system now.</source>
        <translation>立即关闭并重新启动系统。</translation>
    </message>
    <message>
        <source>{product} setup needs to reboot the system to complete installation.</source>
        <translation>{product} 安装程序需要重新启动系统以完成安装。</translation>
    </message>
</context>
<context>
    <name>TStpRequirementsPage</name>
    <message>
        <source>System Requirements for {product} {version} {variant}</source>
        <translation>{product} {version} {variant} 的系统要求</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>简介</translation>
    </message>
    <message>
        <source>
{install_peak} of disk space are required for installation of the software and there are no volumes on this system  that have enough free space available. </source>
        <translation>
安装该软件需要 {install_peak} 的磁盘空间，但此系统上没有任何卷具有足够的可用空间。 </translation>
    </message>
    <message>
        <source>
{system_peak} of disk space are required on the system volume ( {system_volume_path} ) </source>
        <translation>
系统卷 ( {system_volume_path} ) 上需要 {system_peak} 的磁盘空间 </translation>
    </message>
    <message>
        <source>
{temp_peak} of disk space are required on the temporary volume ( {temp_volume_path} ) </source>
        <translation>
临时卷 ( {temp_volume_path} ) 上需要 {temp_peak} 的磁盘空间 </translation>
    </message>
    <message>
        <source>

If you free space now, this page will be updated to show the results. Note that due to rounding errors and other factors the installation system may require more disk space than requested here. You can continue the installation without addressing these requirements but the installation may fail as a result.</source>
        <translation>

如果您现在释放空间，此页面将更新以显示结果。请注意，由于舍入误差和其他因素，安装系统可能需要比此处所述更多的磁盘空间。您可以在不满足这些要求的情况下继续安装，但安装可能因此失败。</translation>
    </message>
    <message>
        <source>System &amp; Temporary (%1)</source>
        <translation>系统 &amp; 临时 (%1)</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>系统 (%1)</translation>
    </message>
    <message>
        <source>Temporary (%1)</source>
        <translation>临时 (%1)</translation>
    </message>
</context>
<context>
    <name>TStpTembraDocsHandler</name>
    <message>
        <source>no destination directory was chosen</source>
        <translation>未选择目标目录</translation>
    </message>
    <message>
        <source>Copy failed: %1</source>
        <translation>复制失败: %1</translation>
    </message>
    <message>
        <source>no documentation directory was found</source>
        <translation>未找到文档目录</translation>
    </message>
    <message>
        <source>%1 is not a directory</source>
        <translation>%1 不是目录</translation>
    </message>
    <message>
        <source>%1 is a symbolic link</source>
        <translation>%1 是符号链接</translation>
    </message>
    <message>
        <source>%1 is a symbolic link that leads out of the documentation</source>
        <translation>%1 是指向文档之外的符号链接</translation>
    </message>
    <message>
        <source>%1 is a symbolic link to a directory that holds it</source>
        <translation>%1 是指向包含它自身的目录的符号链接</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>aborted

You may want to remove any files copied to %1.</source>
        <translation>已中止

您可能需要删除已复制到 %1 的文件。</translation>
    </message>
    <message>
        <source>documentation directory %1 not found</source>
        <translation>未找到文档目录 %1</translation>
    </message>
</context>
<context>
    <name>TStpTembraDocsIntroPage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>{product} {version} {variant} 安装程序</translation>
    </message>
    <message>
        <source>Welcome to the {product} {version} {variant} installer.&lt;p&gt;This utility will guide you through the process of installing your documentation. If you choose to not install the documentation, you can read it directly off this DVD. &lt;p&gt;For further details, please refer to the installation guide, provided as a PDF file, on the {product} {version} installation DVD.&lt;p&gt;Click Continue to install the {product} {version} {variant}.</source>
        <translation>欢迎使用 {product} {version} {variant} 安装程序。&lt;p&gt;本实用程序将引导您完成文档的安装过程。如果您选择不安装文档，也可以直接从此 DVD 阅读。&lt;p&gt;有关详细信息，请参阅 {product} {version} 安装 DVD 上以 PDF 文件形式提供的安装指南。&lt;p&gt;单击“继续”安装 {product} {version} {variant}。</translation>
    </message>
</context>
<context>
    <name>TStpUnpackPage</name>
    <message>
        <source>Unpacking software </source>
        <translation>正在解压缩软件 </translation>
    </message>
    <message>
        <source>Unpacking software</source>
        <translation>正在解压缩软件</translation>
    </message>
    <message>
        <source>There was an error unpacking the setup files to %1. Please verify that that path exists and is writable. You can click &apos;Back&apos; to specify a new path and try again.</source>
        <translation>将安装文件解压缩到 %1 时出错。请确认该路径存在且可写入。您可以单击“上一步”指定新路径，然后重试。</translation>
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
        <translation>正在安装。安装完成后才能关闭窗口。</translation>
    </message>
</context>
<context>
    <name>stpCompletePage_init</name>
    <message>
        <source>Installation completed successfully</source>
        <translation>安装已成功完成</translation>
    </message>
    <message>
        <source>Installation Succeeded</source>
        <translation>安装成功</translation>
    </message>
    <message>
        <source>The Help for your installed product is internet-based. It will be accessed automatically provided you have an internet connection. If you require a local copy to be installed, you can obtain it from: </source>
        <translation>已安装产品的帮助基于互联网。只要您连接了互联网，就会自动访问帮助。如果需要安装本地副本，可以从以下位置获取: </translation>
    </message>
    <message>
        <source>The software was successfully installed.</source>
        <translation>软件已成功安装。</translation>
    </message>
    <message>
        <source>Installation failed</source>
        <translation>安装失败</translation>
    </message>
    <message>
        <source>Installation Failed</source>
        <translation>安装失败</translation>
    </message>
    <message>
        <source>The software could not be installed. The messages of the installation page tell what went wrong.</source>
        <translation>无法安装该软件。安装页面中的消息说明了出错原因。</translation>
    </message>
    <message>
        <source>Installation not recorded</source>
        <translation>安装未被记录</translation>
    </message>
    <message>
        <source>Installation Not Recorded</source>
        <translation>安装未被记录</translation>
    </message>
    <message>
        <source>The software was installed, but its install record could not be written: %1</source>
        <translation>软件已安装，但无法写入其安装记录：%1</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_build</name>
    <message>
        <source>Configuration</source>
        <translation>配置</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_form</name>
    <message>
        <source>Install Path:</source>
        <translation>安装路径:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>浏览...</translation>
    </message>
</context>
<context>
    <name>stpInstallLocationPage_init</name>
    <message>
        <source>Configuration</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Installing this software requires {space_required} of space.</source>
        <translation>安装此软件需要 {space_required} 的空间。</translation>
    </message>
    <message>
        <source>Select the volume where you want to install the {product} software.</source>
        <translation>请选择要安装 {product} 软件的卷。</translation>
    </message>
    <message>
        <source>Select a Destination.</source>
        <translation>请选择目标位置。</translation>
    </message>
    <message>
        <source>Choose an Installation Directory</source>
        <translation>选择安装目录</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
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
        <translation>&lt;center&gt;&lt;b&gt;{volumetitle}&lt;/b&gt;&lt;br/&gt;可用 {volumefree}&lt;br/&gt;总计 {volumetotal}&lt;/center&gt;</translation>
    </message>
    <message>
        <source>{product} cannot be installed on this volume because there is not enough space available. Installing this software requires {spacerequired} of space.</source>
        <translation>由于可用空间不足，无法在此卷上安装 {product}。安装此软件需要 {spacerequired} 的空间。</translation>
    </message>
    <message>
        <source>Installing this software requires {spacerequired} of space.&lt;br/&gt;&lt;br/&gt;You have chosen to install this software on the disk </source>
        <translation>安装此软件需要 {spacerequired} 的空间。&lt;br/&gt;&lt;br/&gt;您已选择将此软件安装到磁盘 </translation>
    </message>
    <message>
        <source>Select the volume where you want to install the software.</source>
        <translation>请选择要安装软件的卷。</translation>
    </message>
    <message>
        <source>Enter the folder to install the software into.</source>
        <translation>请输入要安装软件的文件夹。</translation>
    </message>
    <message>
        <source>The install location must be a full path, beginning with &quot;/&quot;.</source>
        <translation>安装位置必须是以“/”开头的完整路径。</translation>
    </message>
</context>
<context>
    <name>stpIntroPage_form</name>
    <message>
        <source>You will be guided through the steps necessary to install this software</source>
        <translation>本向导将引导您完成安装此软件所需的步骤</translation>
    </message>
</context>
<context>
    <name>stpIntroPage_init</name>
    <message>
        <source>Introduction</source>
        <translation>简介</translation>
    </message>
    <message>
        <source>Welcome to the {product} Installer</source>
        <translation>欢迎使用 {product} 安装程序</translation>
    </message>
    <message>
        <source>Welcome to the Installer</source>
        <translation>欢迎使用安装程序</translation>
    </message>
</context>
</TS>

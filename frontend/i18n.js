// Translation and the safe way texts reach the page.
//
// The pages are written in Chinese; every Chinese text is also the key of the English table
// `EN`. `QuorlI18n.t` answers the text to show. Its result may hold one kind of markup, the
// fixed "<br>" of a key: every placeholder value is HTML-escaped, because values are names and
// lines from the core program, imported links and the control host. The page never parses a
// `t` result as HTML: `quorlHtml` turns it into text nodes and <br> elements, `quorlText` into
// plain text for attributes and dialogs, and `quorlEl` builds elements whose string children are
// always text.
"use strict";

const EN = Object.freeze({
  // Account box and the native account messages
  "切换账号": "Switch account",
  "解绑设备": "Unbind device",
  "解除此账号与本机的绑定？加密资料将保留。": "Remove this account's binding to this device? Encrypted data is kept.",
  "VELUN 账号": "VELUN account",
  "登录": "Sign in",
  "注册": "Register",
  "退出账号": "Sign out",
  "重试": "Retry",
  "登录正在进行": "Sign-in is in progress.",
  "取消登录": "Cancel sign-in",
  "请在浏览器完成登录或注册": "Complete sign-in or registration in your browser.",
  "无法连接账号服务，请重试": "Cannot reach the account service. Try again.",
  "无法使用系统凭据存储，请重试": "Cannot access the system credential store. Try again.",
  "登录已失效，请重新登录": "Your sign-in expired. Sign in again.",
  "账号服务返回了无效响应": "Invalid response from the account service.",
  "已取消登录": "Sign-in cancelled.",
  "账号服务地址配置无效": "Invalid account service address.",
  "无法开启本机登录回调": "Cannot open the local sign-in callback.",
  "本机登录回调已关闭": "The local sign-in callback closed.",
  "登录已超时，请重试": "Sign-in timed out. Try again.",
  "无法打开系统浏览器": "Cannot open the system browser.",
  "此账号尚未绑定本机，请选择“绑定并打开”": "This account is not bound to this device yet. Choose “Bind and open”.",
  "请先登录并解锁账号工作区": "Sign in and unlock the account's workspace first.",
  "请先登录 VELUN 账号": "Sign in to your VELUN account first.",
  // The encrypted workspace's native messages
  "本机工作区密码须为 8 至 1024 字节": "The local workspace password must be 8 to 1024 bytes.",
  "无法建立本机账号目录": "Cannot create this account's folder on this computer.",
  "账号资料目录权限不正确": "The account's data folder has the wrong permissions.",
  "工作区挂载位置无效": "The workspace's mount location is invalid.",
  "挂载目录被其他磁盘占用，请先关闭该磁盘": "Another disk is using the mount folder. Eject that disk first.",
  "挂载目录含有文件，无法安全打开": "The mount folder holds files, so the workspace cannot be opened safely.",
  "账号磁盘映像无效": "The account's disk image is invalid.",
  "无法保存新工作区": "Cannot save the new workspace.",
  "无法运行磁盘映像工具": "Cannot run the disk image tool.",
  "无法打开加密工作区，请核对本机工作区密码及磁盘空间": "Cannot open the encrypted workspace. Check the local workspace password and the free disk space.",
  "无法核对工作区挂载": "Cannot check the workspace's mount.",
  "系统未确认工作区挂载": "The system did not confirm the workspace's mount.",
  "工作区仍被占用，请关闭使用此资料的浏览器或文件后重试": "The workspace is still in use. Close the browsers or files that use its data, then try again.",
  "无法启动工作区锁定保护": "Cannot start the workspace's lock protection.",
  // Device binding
  "确认本机绑定": "Confirm this device's binding",
  "设备确认码": "Device confirmation code",
  "生成确认码": "Generate confirmation code",
  "VELUN 绑定请求": "VELUN binding request",
  "浏览器环境、项目记忆和备份保存在当前账号的加密工作区。": "Browser environments, project memory and backups are kept in this account's encrypted workspace.",
  "在 VELUN 账号设置中发起绑定，再用本机生成的确认码完成设备登记。": "Start the binding in your VELUN account settings, then complete the device registration with the confirmation code generated here.",
  "仅确认自己在 VELUN 账号设置中发起的请求。将生成的确认码填回该页面。": "Only confirm requests you started yourself in your VELUN account settings. Enter the generated code back on that page.",
  "无法生成确认码。请检查绑定请求及本机密钥存储。": "Cannot generate the confirmation code. Check the binding request and this device's key storage.",
  // Home page, capability notices and their short labels
  "工作区概览": "Workspace overview",
  "进入环境管理": "Manage environments",
  "业务渠道": "Business channels",
  "浏览器环境保存指纹和登录资料。每个业务渠道关联一个平台和一个环境。": "Browser environments keep their fingerprint and sign-in data. Each business channel links one platform and one environment.",
  "Quorl · 智能体指纹浏览器": "Quorl · Agent fingerprint browser",
  "AI 时代的浏览器工作台": "The browser workbench for the AI era",
  "与 Claude、Codex、Gemini、Cursor 或 DeepSeek 一起工作。": "Work with Claude, Codex, Gemini, Cursor or DeepSeek.",
  "按项目管理浏览器环境，让经验在人与 AI 之间传递。": "Manage browser environments by project, so experience passes between people and AI.",
  "进入环境": "Open environments",
  "查看项目记忆": "View project memory",
  "浏览器工作台": "Browser workbench",
  "浏览器环境": "Browser environments",
  "指纹配置": "Fingerprint profile",
  "网络出口": "Network exit",
  "编辑配置": "Edit profile",
  "当前版本可管理环境配置、导入节点并检测出口。": "This version manages environment profiles, imports nodes and checks their exits.",
  "窗口尺寸": "Window size",
  "项目记忆": "Project memory",
  "Mac 环境由原生系统控制宿主管理。准备会申请后台服务和网络扩展，系统批准与实际保护验收完成后才能启动。": "Mac environments are managed by the native system-control host. Preparation requests a background service and a network extension; environments start only after the system approves them and protection passes its acceptance check.",
  "启动时重新检查专用内核、指定节点的出口 IP 和系统保护。": "Each launch checks the dedicated engine, the assigned node's exit IP and system protection again.",
  "正在准备 Mac 后台服务和网络扩展。若系统要求批准，请在系统设置中完成；准备结果不代表故障断网已通过。": "Preparing the Mac background service and network extension. If the system asks for approval, grant it in System Settings; a finished preparation does not mean the cut-off on failure has been verified.",
  "重试停止": "Retry stop",
  "准备或修复浏览器文件": "Prepare or repair browser files",
  "浏览器文件准备会保留完整应用包并核对签名，不会启动浏览器；系统保护需另行就绪。": "Preparing browser files keeps the complete application bundle and checks its signature without starting the browser; system protection must be ready separately.",
  "管理浏览器环境配置<br>检测节点出口": "Manage browser environment profiles<br>Check node exits",
  "当前版本可管理环境配置、导入节点并检测出口。系统级网络保护尚不可用，浏览器与 AI 应用暂不能通过此版本启动；配置保存和节点检测不代表隔离保护已生效。": "This version manages environment profiles, imports nodes and checks their exits. System-level network protection is not available yet, so browsers and AI apps cannot be started from this version; saved profiles and node checks do not mean isolation is in effect.",
  "环境配置": "Environment profiles",
  "分别保存环境名称、地区、语言与节点关联，供后续启动使用。": "Keep each environment's name, region, language and node for later launches.",
  "节点出口检测": "Node exit check",
  "经所选节点核对实际出口和地区；检测结果不代表应用网络已受保护。": "Checks the actual exit and region through the chosen node; the result does not mean app traffic is protected.",
  "本地操作记录": "Local activity log",
  "查看环境与节点配置的变更记录；当前版本未运行受保护的浏览器或 AI 应用。": "See changes to environment and node profiles; this version runs no protected browser or AI app.",
  "按实测出口识别地区，保存环境配置。": "Detects the region from the measured exit and saves the environment profile.",
  "查看准备状态": "View preparation status",
  "当前版本运行暂不可用，请使用已完成验收的版本启动。": "Launching is not available in this version. Use a version that has passed acceptance.",
  "粘贴节点链接或选择二维码图片可创建环境配置；当前版本暂不能启动。": "Paste a node link or choose a QR code image to create an environment profile; this version cannot launch it yet.",
  "当前版本暂不能在环境中打开网页。": "This version cannot open web pages in an environment yet.",
  "当前仅管理配置和检测节点，应用运行暂不可用": "Only profiles and node checks for now; launching apps is not available",
  "当前版本尚不能为桌面应用或命令行工具提供受保护的运行环境。此处不会准备专用副本，也不会启动 AI 应用。": "This version cannot yet provide a protected environment for desktop apps or command-line tools. No dedicated copy is prepared here and no AI app is started.",
  "每次启动前核对系统级保护": "System protection checked before every launch",
  "此版本暂不能启动环境": "This version cannot launch environments",
  "此 Mac 预览版尚未接通系统级网络保护，暂不能启动环境。请使用已完成验收的版本。": "This Mac preview is not yet connected to system-level network protection and cannot launch environments. Use a version that has passed acceptance.",
  "无法确认当前核心支持系统级网络保护，请更新完整客户端后重试。": "Cannot confirm that the current core supports system-level network protection. Update the complete client and try again.",
  "网络组件尚未就绪。请在「设置」的「网络组件」中选择适用于本机的 sing-box，或重新安装完整客户端。已填写的内容会保留。": "The network component is not ready. Choose the sing-box program for this computer under “Network component” in Settings, or reinstall the complete client. What you entered is kept.",
  "可以管理配置和检测节点；创建环境后暂不能启动。": "You can manage profiles and check nodes; environments cannot be launched yet.",
  "尚未接通": "Not connected yet",
  "启动前核验": "Checked before launch",
  // Section titles, sidebar and version footer
  "首页": "Home",
  "环境管理": "Environments",
  "渠道管理": "Channels",
  "网络节点": "Network nodes",
  "应用网络": "App network",
  "操作记录": "Activity log",
  "应用设置": "Settings",
  "‹ 收起侧栏": "‹ Collapse sidebar",
  "展开或收起侧栏": "Expand or collapse the sidebar",
  "仅本机保存 · 本机开发版": "Stored on this device only · Local development build",
  "仅本机保存": "Stored on this device only",
  "本机开发版 · 尚未验收": "Local development build · Not yet accepted",
  "客户端版本 {version}": "Client version {version}",
  // Protection banner and state errors
  "独立浏览器已接入 · 每次启动前核对系统级保护": "Dedicated browser connected · System protection checked before every launch",
  "启动时检查出口 IP 和时区。运行中检查失败或出口发生变化时，环境会停止联网。检查有时间间隔，异常连接可能在下一次检查时才被发现。": "Each launch checks the exit IP and time zone. If a check fails while running or the exit changes, the environment stops its network access. Checks run at intervals, so an unexpected connection may only be noticed at the next check.",
  "无法读取状态：": "Cannot read the status: ",
  "已完成。": "Done.",
  "无法读取状态": "Cannot read the status",
  "请确认核心程序 quorl 和客户端放在一起。": "Make sure the core program quorl is installed next to the client.",
  // Sizes, list separator, run phases and the launch-check panel
  "0 字节": "0 bytes",
  "、": ", ",
  "启动中": "Starting",
  "取消": "Cancel",
  "关闭": "Close",
  "运行中": "Running",
  "显示": "Show",
  "停止中": "Stopping",
  "已停止": "Stopped",
  "启动": "Launch",
  "发生错误": "Error",
  "运行中（命令行启动）": "Running (started from the command line)",
  "未启动": "Not started",
  "待绑定节点": "Node not assigned",
  "启动网络组件": "Start network component",
  "出口 IP 和地区": "Exit IP and region",
  "浏览器时区与语言": "Browser time zone and language",
  "核对出口 IP 和配置": "Check exit IP and settings",
  "允许联网": "Allow network access",
  "检查中": "Checking",
  "未通过": "Failed",
  "已取消": "Cancelled",
  "待检查": "Pending",
  "启动检查": "Launch check",
  "上次启动检查": "Last launch check",
  "运行输出": "Run output",
  // Regions, locales, scales, colour schemes and backup kinds
  "美国": "United States",
  "墨西哥": "Mexico",
  "香港": "Hong Kong",
  "新加坡": "Singapore",
  "日本": "Japan",
  "英语（美国）": "English (United States)",
  "西班牙语（墨西哥）": "Spanish (Mexico)",
  "中文（香港）": "Chinese (Hong Kong)",
  "英语（新加坡）": "English (Singapore)",
  "日语（日本）": "Japanese (Japan)",
  "跟随系统": "Follow system",
  "浅色": "Light",
  "深色": "Dark",
  "备份": "Backup",
  "归档": "Archive",
  "恢复前自动备份": "Automatic backup before restore",
  "浏览器": "Browser",
  // Environment labels and introduction texts
  "指定网络节点": "Assigned network node",
  "显示「{name}」": "Show “{name}”",
  "启动「{name}」": "Launch “{name}”",
  "＋ 新建环境": "＋ New environment",
  "＋ 用一条节点链接开始": "＋ Start with a node link",
  "AGENT-NATIVE BROWSER · 智能体指纹浏览器": "AGENT-NATIVE BROWSER",
  "为 AI 智能体打造<br>可信、隔离、可审计的运行环境": "A trusted, isolated and auditable<br>runtime for AI agents",
  "Quorl 为浏览器与 AI 智能体（Codex、Cursor、Claude）提供相互独立的工作环境：每个环境使用指定的网络出口，时区与语言保持一致，并由系统级策略阻止非预期的网络连接。团队可以清晰地管理每个智能体的环境、网络与操作记录。": "Quorl gives browsers and AI agents (Codex, Cursor, Claude) separate working environments: each environment uses its assigned network exit, keeps its time zone and language consistent, and system-level policy blocks unexpected network connections. Teams can clearly manage each agent's environment, network and activity log.",
  "运行中的环境": "Running environments",
  "已就绪": "Ready",
  "待准备": "Needs preparation",
  "系统级保护": "System-level protection",
  "环境隔离": "Environment isolation",
  "每个环境独立保存资料、Cookie 与登录状态，不同业务与团队之间互不干扰。": "Each environment keeps its own data, cookies and sign-in state, so businesses and teams never interfere with each other.",
  "网络出口管控": "Network exit control",
  "启动前核验指定出口，时区与语言随之对齐；出口异常时立即中断，不回落到未经核验的网络。": "The assigned exit is verified before launch and the time zone and language follow it; on an exit fault the connection is cut at once, never falling back to an unverified network.",
  "智能体可审计": "Auditable agents",
  "AI 客户端与浏览器在同一环境内运行，登录与访问记录完整留存、可追溯。": "AI clients and the browser run in the same environment, and sign-ins and visits are kept in full and can be traced.",
  "三步开始": "Three steps to start",
  "导入节点": "Import a node",
  "粘贴 ss:// / vless:// 链接，或选一张二维码图片。": "Paste an ss:// or vless:// link, or choose a QR code image.",
  "自动建环境": "Environment created for you",
  "按实测出口识别地区，时区与语言随之设定。": "The region is detected from the measured exit; time zone and language follow.",
  "启动浏览器与智能体": "Launch the browser and agents",
  "在环境里同时打开 Codex、Cursor 或 Claude。": "Open Codex, Cursor or Claude in the same environment.",
  "智能体时代的运行环境": "A runtime for the age of agents",
  "从“人操作软件”到“智能体执行任务”。": "From “people operating software” to “agents carrying out tasks”.",
  "越来越多的检索、编程与运营工作由智能体完成，每个智能体都需要清晰的环境边界与权限范围。": "More and more search, programming and operations work is done by agents, and each agent needs clear environment boundaries and permissions.",
  "从“终端安全”到“环境治理”。": "From “endpoint security” to “environment governance”.",
  "网络出口、区域设置与本地数据需要按业务统一管理，避免数据混用与越权访问。": "Network exits, regional settings and local data must be managed per business to avoid mixed data and unauthorised access.",
  "从“黑箱运行”到“全程可审计”。": "From “black-box runs” to “auditable end to end”.",
  "组织需要了解每个智能体从哪里联网、访问了什么、何时被中断，以满足内部审计与合规要求。": "Organisations need to know where each agent connects from, what it accessed and when it was cut off, to meet internal audit and compliance requirements.",
  "请在遵守所在地法律法规及各平台服务条款的前提下使用 Quorl。": "Use Quorl in compliance with local laws and regulations and each platform's terms of service.",
  // Environment list and environment details
  "未选择节点": "No node selected",
  "节点不可用": "Node unavailable",
  "打开此环境的独立浏览器窗口": "Open this environment's own browser window",
  "环境名称": "Environment name",
  "地区 / 指定节点": "Region / assigned node",
  "状态": "Status",
  "操作": "Actions",
  "没有符合条件的环境": "No matching environments",
  "调整搜索或地区筛选。": "Adjust the search or the region filter.",
  "还没有环境": "No environments yet",
  "粘贴一条节点链接（或选一张二维码图片）就能建好并启动，地区、时区和语言自动设置。": "Paste a node link (or choose a QR code image) to create and launch one; region, time zone and language are set automatically.",
  "搜索环境名称": "Search environment names",
  "全部地区": "All regions",
  "每个环境是一个独立的浏览器，固定从一个节点出口上网": "Each environment is a separate browser that always goes online through one node exit",
  "时区根据实测出口地区设置。检测失败或出口变化时，环境会停止联网。Cookie 和登录状态按环境保存。": "The time zone follows the measured exit region. If a check fails or the exit changes, the environment stops its network access. Cookies and sign-in state are kept per environment.",
  "环境详情": "Environment details",
  "选中一个环境后，在这里查看和编辑配置。": "Select an environment to view and edit its profile here.",
  "按实测出口地区设置 · 启动时检测": "Set from the measured exit region · Checked at launch",
  "自动 · {zone}": "Automatic · {zone}",
  "自动 · 上次检测 {zone}": "Automatic · Last checked {zone}",
  "独立资料使用中": "Own profile in use",
  "独立资料已保存": "Own profile saved",
  "按环境独立管理": "Managed per environment",
  "仅浏览器": "Browser only",
  "本机没有安装 {app}": "{app} is not installed on this computer",
  "语言": "Language",
  "时区": "Time zone",
  "窗口计划": "Window plan",
  "显示比例": "Display scale",
  "配色偏好": "Colour scheme",
  "指纹模式": "Fingerprint mode",
  "标准引擎": "Standard engine",
  "资料目录": "Profile folder",
  "点击启动后会自动连接固定节点，并打开此环境的独立浏览器窗口。": "Launching connects to the assigned node and opens this environment's own browser window.",
  "同时打开": "Also open",
  "停止": "Stop",
  "资料与备份": "Profile and backups",
  "复制配置": "Copy profile",
  "查看会话记录": "View session log",
  "标准引擎：应用已接入的基础参数，Canvas 等保持浏览器原生行为。": "Standard engine: applies the supported basic parameters; Canvas and the like keep the browser's native behaviour.",
  "编辑环境与指纹": "Edit environment and fingerprint",
  "删除环境草稿": "Delete environment draft",
  "删除": "Delete",
  // Channels and platforms
  "新建平台": "New platform",
  "＋ 新建渠道": "＋ New channel",
  "平台不可用": "Platform unavailable",
  "环境不可用": "Environment unavailable",
  "待关联环境": "No environment linked",
  "编辑": "Edit",
  "指定节点：{node}": "Assigned node: {node}",
  "显示窗口": "Show window",
  "启动环境": "Launch environment",
  "没有匹配的渠道": "No matching channels",
  "试试其他关键词，或将平台筛选改为“全部平台”。": "Try other keywords, or set the platform filter to “All platforms”.",
  "还没有渠道": "No channels yet",
  "添加一个渠道，选好所属平台和浏览器环境，即可从这里启动。": "Add a channel, choose its platform and browser environment, and launch it from here.",
  "先添加常用平台，再建立渠道并关联浏览器环境。": "Add the platforms you use first, then create channels and link browser environments.",
  "{count} 个渠道": "{count} {count|channel|channels}",
  "请先调整或删除此平台关联的渠道": "First edit or delete the channels linked to this platform",
  "删除平台": "Delete platform",
  "没有匹配的平台": "No matching platforms",
  "试试其他名称或网址关键词。": "Try another name or web address.",
  "还没有平台": "No platforms yet",
  "点击“新建平台”，填写平台名称和网站地址。": "Click “New platform” and enter the platform name and web address.",
  "整理平台和渠道，为每个渠道关联浏览器环境": "Organise platforms and channels, and link a browser environment to each channel",
  "渠道": "Channels",
  "平台": "Platforms",
  "搜索渠道、平台或环境": "Search channels, platforms or environments",
  "搜索平台名称或网址": "Search platform names or addresses",
  "全部平台": "All platforms",
  "重新读取本地渠道资料": "Read the local channel data again",
  "刷新": "Refresh",
  // Network nodes
  "检测中…": "Checking…",
  "检测出口": "Check exit",
  "测试通过": "Check passed",
  "认证：保存在本机系统凭据库，使用时核验": "Credentials: kept in this computer's credential store, verified on use",
  "用于环境：{list}": "Used by environments: {list}",
  "还没有环境使用": "Not used by any environment yet",
  "认证": "Credentials",
  "管理网络节点，检查连接和出口地区": "Manage network nodes and check their connections and exit regions",
  "手动添加": "Add manually",
  "检测通过所选节点发起 HTTPS 请求，核对出口 IP 和地区。其他应用沿用原有网络设置。认证信息只保存在本机系统凭据库。": "The check sends an HTTPS request through the chosen node and compares the exit IP and region. Other apps keep their network settings. Credentials are kept only in this computer's credential store.",
  "有关联环境的节点不能删除。要改服务器地址、端口或协议，请删除后重新导入并检测。": "Nodes linked to environments cannot be deleted. To change the server address, port or protocol, delete the node, then import and check it again.",
  "还没有网络节点": "No network nodes yet",
  "导入 SS / VLESS 链接，或手动添加 SOCKS5 / HTTP 节点。": "Import an SS / VLESS link, or add a SOCKS5 / HTTP node by hand.",
  // App network
  "AI 应用使用环境指定的网络节点，普通浏览器独立联网": "AI apps use their environment's assigned node; the ordinary browser goes online on its own",
  "随环境启动": "Launched with the environment",
  "在环境详情中选择「同时打开」，可随浏览器一起启动 AI 应用的专用副本。该副本只能通过环境指定的网络节点联网，登录页和链接会在环境浏览器中打开。": "Choose “Also open” in the environment details to launch a dedicated copy of an AI app together with the browser. That copy can go online only through the environment's assigned node, and sign-in pages and links open in the environment's browser.",
  "专用副本 {version}": "Dedicated copy {version}",
  "本机没有安装，或还没有准备专用副本": "Not installed on this computer, or no dedicated copy prepared yet",
  "指定连接、Quorl 或系统保护组件发生故障时，应停止联网，并禁止自动改用其他连接。该行为须通过实际故障测试确认。安装或升级应用后，可在「设置」中重新准备系统级保护以更新专用副本。": "If the assigned connection, Quorl or the system protection component fails, network access must stop and must never switch to another connection by itself. This must be confirmed by real failure tests. After installing or upgrading an app, prepare system-level protection again in Settings to update its dedicated copy.",
  "AI 应用": "AI apps",
  "常用 AI 网页": "Popular AI websites",
  "在环境浏览器中打开，通过指定节点连接。": "Open in the environment's browser, connected through the assigned node.",
  "点一下会先启动环境，再在环境浏览器里打开。": "One click launches the environment first, then opens the page in its browser.",
  "桌面应用": "Desktop apps",
  "命令行工具": "Command-line tools",
  "已准备专用副本": "Dedicated copy prepared",
  "命令行工具会在一个新的命令行窗口里打开，登录状态和配置按环境分开保存。": "Command-line tools open in a new terminal window; sign-in state and settings are kept per environment.",
  "准备好系统级保护后，本机已安装的 AI 应用会出现在这里。": "Once system-level protection is ready, the AI apps installed on this computer appear here.",
  "普通浏览器": "Ordinary browser",
  "独立联网 · 出口待确认": "Own network · Exit not confirmed",
  "普通浏览器使用自己的网络设置。Quorl 会保留其他网络工具和系统代理的设置。如需确认 Chrome 的出口 IP，请单独检测。": "The ordinary browser uses its own network settings. Quorl keeps the settings of other network tools and the system proxy. To confirm Chrome's exit IP, check it separately.",
  // Activity log
  "查看本地配置变更与操作时间，区分配置操作与实际网络验证": "See local profile changes and when they happened, telling profile operations apart from real network checks",
  "这里记录配置变更。查看每次运行的网络事件，请打开环境详情中的「会话记录」。指定连接失效时能否停止联网，需单独测试。": "Profile changes are recorded here. For each run's network events, open “Session log” in the environment details. Whether network access stops when the assigned connection fails must be tested separately.",
  "暂时没有记录": "No entries yet",
  "保存环境、节点和应用出口计划后，这里会记录相应操作。": "Once environments, nodes and app exit plans are saved, the operations are recorded here.",
  // Settings
  "界面语言": "Interface language",
  "只影响 Quorl 的界面和启动检查页。核心程序的运行输出和部分提示暂时只有中文。": "Affects only Quorl's interface and the launch-check page. The core program's run output and some messages are in Chinese only for now.",
  "浏览器引擎": "Browser engine",
  "还没有准备": "Not prepared yet",
  "Windows 防火墙将环境浏览器和 AI 应用的专用副本限制为只能通过 Quorl 指定的本地连接联网。每次启动环境前都会核对规则。": "Windows Firewall lets the environment browsers and the dedicated copies of AI apps go online only through the local connection Quorl assigns. The rules are checked before every environment launch.",
  "准备系统级保护": "Prepare system-level protection",
  "核对保护是否生效": "Check that protection is in effect",
  "需要时系统会弹出一次管理员授权确认框，点“是”即可。本机的 Chrome 或 AI 应用升级后重新执行一次。完整指纹专用内核在 Windows 上尚未交付，当前只有标准引擎。": "When needed, the system shows an administrator approval prompt once; choose “Yes”. Run this again after Chrome or an AI app on this computer is upgraded. The dedicated full-fingerprint engine has not been delivered for Windows yet; only the standard engine is available.",
  "网络组件": "Network component",
  "代理引擎 sing-box · 所需版本 {version}": "Proxy engine sing-box · Required version {version}",
  "程序": "Program",
  "安装包已带 sing-box，首次导入或检测节点时会自动登记，不用手动选择。": "The installer includes sing-box; it is registered automatically the first time you import or check a node, so there is nothing to choose.",
  "尚未选择代理引擎。请选择与本机系统和架构匹配的 sing-box 程序。": "No proxy engine chosen yet. Choose the sing-box program that matches this computer's system and architecture.",
  "选择 sing-box 程序…": "Choose the sing-box program…",
  "每次启动都会核对这个校验值，文件一变就拒绝运行。": "This checksum is verified at every launch; if the file changes, it will not run.",
  "本地诊断摘要": "Local diagnostics summary",
  "导出版本、平台、功能实现范围、环境与节点数量，以及网络组件文件校验结果，便于排查问题。": "Exports the version, platform, implemented features, the numbers of environments and nodes, and the network component's file checks, to help find problems.",
  "导出诊断摘要…": "Export diagnostics summary…",
  "选择诊断摘要保存目录": "Choose where to save the diagnostics summary",
  "本地配置": "Local configuration",
  "环境、节点、渠道和操作记录保存在当前用户的本地目录；节点认证保存在本机系统凭据库，不进入配置与备份。": "Environments, nodes, channels and the activity log are kept in the current user's local folder; node credentials are kept in this computer's credential store, not in the configuration or backups.",
  "打开配置目录": "Open configuration folder",
  "核心程序": "Core program",
  "核心版本": "Core version",
  // Environment forms
  "这个地区还没有节点。到“网络节点”导入一个，或者直接新建环境。": "There are no nodes in this region yet. Import one under “Network nodes”, or create an environment directly.",
  "粘贴 ss:// 或 vless:// 链接": "Paste an ss:// or vless:// link",
  "编辑环境": "Edit environment",
  "时区每次启动按实际出口自动设置，不用填。": "The time zone is set from the actual exit at every launch; there is nothing to fill in.",
  "换成别的服务器？直接新建一个环境更快：粘贴新链接就行。": "Switching to another server? Creating a new environment is quicker: just paste the new link.",
  "更多设置（地区、语言、窗口）": "More settings (region, language, window)",
  "地区": "Region",
  "换地区会清掉原来的出口，语言改成新地区的默认值。": "Changing the region clears the previous exit, and the language becomes the new region's default.",
  "网页语言代码": "Web page language code",
  "启动窗口宽度": "Launch window width",
  "启动窗口高度": "Launch window height",
  "指纹模式：标准引擎。完整指纹需要专用内核，Windows 版尚未交付。": "Fingerprint mode: standard engine. The full fingerprint needs the dedicated engine, which has not been delivered for Windows yet.",
  "保存": "Save",
  "＋ 新节点": "＋ New node",
  "新建环境": "New environment",
  "点一个已有的节点，或者粘贴新的节点链接。": "Pick an existing node, or paste a new node link.",
  "粘贴一条节点链接就行。": "Just paste a node link.",
  "地区、时区和语言按节点的实际出口自动设置。": "Region, time zone and language are set from the node's actual exit.",
  "节点链接": "Node link",
  "链接里的服务器地址和认证一起导入，只在本机解析，认证保存在本机系统凭据库。": "The server address and credentials in the link are imported together and parsed only on this computer; credentials are kept in this computer's credential store.",
  "没有链接？选二维码图片…": "No link? Choose a QR code image…",
  "环境名称（选填）": "Environment name (optional)",
  "不填就自动起名，例如“美国 1”": "Leave empty for an automatic name, such as “United States 1”",
  "新节点要联网识别地区，约十几秒": "A new node goes online to detect its region, about ten seconds or so",
  "只创建": "Create only",
  "创建并启动": "Create and launch",
  // Node forms
  "导入网络节点": "Import a network node",
  "支持 Shadowsocks / SS2022 与 VLESS REALITY TCP 链接。地区按实际出口自动识别。": "Supports Shadowsocks / SS2022 and VLESS REALITY TCP links. The region is detected from the actual exit.",
  "链接里的服务器地址和认证一起导入，只在本机解析；认证保存在本机系统凭据库。": "The server address and credentials in the link are imported together and parsed only on this computer; credentials are kept in this computer's credential store.",
  "节点名称（选填）": "Node name (optional)",
  "不填就用“地区 服务器地址”": "Leave empty to use “region server address”",
  "导入时联网识别地区，约十几秒": "Importing goes online to detect the region, about ten seconds or so",
  "添加网络节点": "Add a network node",
  "保存节点后可检测；SS/VLESS 可从链接导入。": "Save the node to check it; SS/VLESS nodes can be imported from a link.",
  "节点名称": "Node name",
  "例如：新加坡办公 01": "For example: Singapore office 01",
  "代理协议": "Proxy protocol",
  "服务器地址": "Server address",
  "仅填写公网 IP，不填写协议、用户名和密码。": "Enter only the public IP, without protocol, user name or password.",
  "端口": "Port",
  "用户名": "User name",
  "不需要认证就留空": "Leave empty if no credentials are needed",
  "密码": "Password",
  "HTTP / SOCKS5 本身不加密代理链路，目标 HTTPS 验证不等于代理认证链路加密。": "HTTP / SOCKS5 do not encrypt the proxy link themselves; HTTPS verification of the destination does not mean the proxy's credentials travel encrypted.",
  "不会更改系统网络设置": "Does not change the system's network settings",
  "保存节点": "Save node",
  "编辑网络节点": "Edit network node",
  "这里只能改名称和地区。要改服务器地址、端口或协议，请删除后重新导入并检测。": "Only the name and region can be changed here. To change the server address, port or protocol, delete the node, then import and check it again.",
  "设置节点认证": "Set node credentials",
  "同一服务器的完整节点链接": "The complete node link of the same server",
  "会核对地址、端口和协议，避免把认证保存给错误节点。": "The address, port and protocol are compared so that credentials are never saved for the wrong node.",
  "从二维码读取…": "Read from a QR code…",
  "此代理不需要认证": "This proxy needs no credentials",
  "不会显示或自动填回已有密码。认证保存后需重新检测出口。": "Existing passwords are never shown or filled in. Check the exit again after saving credentials.",
  "认证保存在本机系统凭据库": "Credentials are kept in this computer's credential store",
  "保存认证": "Save credentials",
  // Profile and backups
  "环境资料": "Environment profile",
  "独立目录、备份与恢复": "Own folder, backups and restore",
  "打开资料目录": "Open profile folder",
  "导入备份": "Import backup",
  "新建备份": "New backup",
  "加密备份已保存。": "Encrypted backup saved.",
  "本机快照含登录资料。导出时请在系统弹窗设置备份密码，导入前先双击磁盘映像解锁。请自行保管密码。每份最多 256 MiB，每个环境最多 20 份，恢复前会自动备份。": "The local snapshot includes sign-in data. When exporting, set a backup password in the system dialog; before importing, double-click the disk image to unlock it. Keep the password safe yourself. Each backup holds at most 256 MiB, each environment at most 20 backups, and a backup is made automatically before a restore.",
  "备份含 Cookie、登录资料与下载文件，且未加密，请按明文敏感数据保管。恢复前自动保留现有资料。单次备份最多 256 MiB（不含浏览器缓存），每个环境最多 20 份；满了请先删除旧备份，恢复也需要一个空位。": "Backups include cookies, sign-in data and downloaded files and are not encrypted; keep them as sensitive plain-text data. The current data is kept automatically before a restore. A backup holds at most 256 MiB (browser cache excluded) and each environment at most 20 backups; when full, delete old backups first, and a restore also needs a free slot.",
  "{count} 个文件": "{count} {count|file|files}",
  "导出": "Export",
  "恢复": "Restore",
  "还没有备份": "No backups yet",
  "环境停用时可备份；运行中的环境不能备份和恢复。": "Backups can be made while the environment is stopped; a running environment cannot be backed up or restored.",
  "归档当前资料…": "Archive current profile…",
  "归档会保留备份并建立空资料目录，沿用原有环境参数和指定的网络节点。": "Archiving keeps the backups and creates an empty profile folder, keeping the environment's settings and its assigned network node.",
  "完成": "Done",
  // Platform and channel forms
  "编辑平台": "Edit platform",
  "保存平台名称和公开网站地址，便于整理渠道。": "Save the platform name and its public web address to organise channels.",
  "平台名称": "Platform name",
  "例如：独立站": "For example: Own store",
  "网站地址": "Web address",
  "填写完整的 http:// 或 https:// 地址，不包含账号和密码。": "Enter a complete http:// or https:// address, without account or password.",
  "保存平台": "Save platform",
  "编辑渠道": "Edit channel",
  "新建渠道": "New channel",
  "为渠道选好平台与浏览器环境，保存后可直接启动。": "Choose the channel's platform and browser environment; once saved, it can be launched directly.",
  "渠道名称": "Channel name",
  "例如：美国主店": "For example: US main store",
  "所属平台": "Platform",
  "请选择平台": "Choose a platform",
  "关联浏览器环境": "Linked browser environment",
  "请选择环境": "Choose an environment",
  "备注（选填）": "Notes (optional)",
  "例如：负责北美市场": "For example: North American market",
  "记录用途或区域即可，不填写账号、邮箱、密码等敏感信息。": "Note the purpose or region only; no accounts, e-mail addresses, passwords or other sensitive data.",
  "保存渠道": "Save channel",
  // Validation, progress and confirmation texts
  "窗口宽度和高度须为整数。": "Window width and height must be whole numbers.",
  "请填写“{field}”。": "Fill in “{field}”.",
  "“{field}”须为 {min} 到 {max} 位数字。": "“{field}” takes {min} to {max} digits.",
  "请粘贴节点链接，或选一张二维码图片。": "Paste a node link, or choose a QR code image.",
  "正在导入节点并识别出口地区，约十几秒……": "Importing the node and detecting its exit region, about ten seconds or so…",
  "正在创建……": "Creating…",
  "已创建环境。": "Environment created.",
  "请粘贴同一服务器的完整节点链接，或从二维码读取。": "Paste the complete node link of the same server, or read it from a QR code.",
  "请填写完整用户名和密码，或明确选择无需认证。": "Enter both user name and password, or choose explicitly that no credentials are needed.",
  "请选择所属平台。": "Choose the platform.",
  "请选择关联的浏览器环境。": "Choose the linked browser environment.",
  "恢复此备份？": "Restore this backup?",
  "会先备份当前资料，再核验并恢复所选备份。运行中的环境不能恢复。": "The current data is backed up first, then the chosen backup is verified and restored. A running environment cannot be restored.",
  "归档并清空当前资料目录？": "Archive and empty the current profile folder?",
  "当前资料将保存为可恢复的备份，然后创建空目录。此操作不会删除备份。": "The current data is saved as a backup that can be restored, then an empty folder is created. This does not delete any backup.",
  "删除此备份？": "Delete this backup?",
  "删除后无法找回。当前资料和其他备份不受影响。": "A deleted backup cannot be recovered. The current data and other backups are not affected.",
  "选择私密的备份导出文件夹": "Choose a private folder for the backup export",
  "选择此环境导出的备份目录包": "Choose the backup package exported from this environment",
  "正在备份环境资料……": "Backing up the environment profile…",
  "正在核验并恢复资料……": "Verifying and restoring the profile…",
  "正在处理……": "Working…",
  "此渠道关联的浏览器环境已不存在，请编辑渠道并重新选择。": "The browser environment linked to this channel no longer exists. Edit the channel and choose again.",
  "窗口未能重新打开，请先点击“停止”，再启动此环境。": "The window could not be opened again. Click “Stop” first, then launch this environment.",
  "请为环境选择同地区的网络节点。保存后可在启动时检查出口 IP 和自动设置的时区。": "Choose a network node of the same region for the environment. Once saved, the exit IP and the automatic time zone can be checked at launch.",
  "第一次启动要先准备系统级保护，大约一两分钟。系统弹出确认框时请点“是”。": "The first launch prepares system protection, which takes a minute or two. Choose “Yes” when Windows asks for approval.",
  "选择包含单个节点二维码的图片": "Choose an image holding a single node's QR code",
  "将从这张图片读取：": "Reading from: ",
  "删除环境草稿？": "Delete environment draft?",
  "将删除“{name}”的本地环境配置。已创建的资料目录和备份保留在本机，不会随配置删除。": "The local profile of “{name}” will be deleted. Its profile folder and backups stay on this computer and are not deleted with the profile.",
  "删除网络节点？": "Delete network node?",
  "将删除“{name}”的连接信息和保存的认证。有关联环境的节点会拒绝删除，请先解除关联。": "The connection details and saved credentials of “{name}” will be deleted. A node linked to environments cannot be deleted; unlink it first.",
  "删除平台“{name}”？": "Delete platform “{name}”?",
  "仅删除此平台记录。有渠道关联的平台不能删除，请先调整或删除这些渠道。": "Only this platform's record is deleted. A platform with linked channels cannot be deleted; first edit or delete those channels.",
  "删除渠道“{name}”？": "Delete channel “{name}”?",
  "仅删除渠道记录，关联的浏览器环境、登录资料和备份均保留。": "Only the channel's record is deleted; the linked browser environment, sign-in data and backups are kept.",
  "正在经节点“{name}”检测实际出口，可能要十几秒…": "Checking the actual exit through node “{name}”; this may take ten seconds or so…",
  "TLS 已核验": "TLS verified",
  "节点检测通过。这只证明测试请求使用该出口，尚不代表系统隔离验收通过。": "The node check passed. This only shows that the test request used this exit; it does not mean the system isolation acceptance has passed.",
  "出口或地区不符，节点未通过检测：": "The exit or region does not match; the node failed the check: ",
  "正在准备系统级保护：复制专用副本、核对防火墙规则。可能要一两分钟，系统弹出授权确认框时请点“是”。": "Preparing system-level protection: copying the dedicated copies and checking the firewall rules. This may take a minute or two; choose “Yes” when the system asks for approval.",
  "没有就绪：": "Not ready: ",
  "选择 sing-box 程序": "Choose the sing-box program",
});

const QUORL_ENTITIES = Object.freeze({
  "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;",
});
const QUORL_DECODED = Object.freeze({
  "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&#39;": "'",
});

function quorlEscape(text) {
  return String(text).replace(/[&<>"']/g, (character) => QUORL_ENTITIES[character]);
}

// Fills a text's placeholders: "{name}" with the escaped value of `name`, left as written when
// there is none, and the count form "{name|one|other}" with "one" when that value is 1, else
// "other", so English reads "1 channel" and "2 channels". The project-memory pages have the same
// form, with positions for names.
function quorlFill(text, values) {
  const given = values && typeof values === "object" ? values : {};
  return text.replace(/\{([A-Za-z0-9_]+)(?:\|([^|{}]*)\|([^|{}]*))?\}/g, (placeholder, name, one, other) => {
    const known = Object.hasOwn(given, name);
    if (one !== undefined) return known && Number(given[name]) === 1 ? one : other;
    return known ? quorlEscape(String(given[name])) : placeholder;
  });
}

function quorlDecode(text) {
  return String(text).replace(/&(?:amp|lt|gt|quot|#39);/g, (entity) => QUORL_DECODED[entity]);
}

// A `t` result as nodes: text between the "<br>" marks, a line break for each mark.
function quorlHtml(text) {
  const fragment = document.createDocumentFragment();
  String(text).split("<br>").forEach((piece, index) => {
    if (index > 0) fragment.append(document.createElement("br"));
    if (piece) fragment.append(document.createTextNode(quorlDecode(piece)));
  });
  return fragment;
}

// A `t` result as plain text, for attributes (title, placeholder, aria-label) and dialogs.
function quorlText(text) {
  return quorlDecode(String(text).split("<br>").join("\n"));
}

const QUORL_BOOLEAN_ATTRIBUTES = new Set(["disabled", "hidden", "checked", "required", "readonly",
  "selected", "multiple", "open", "autofocus", "novalidate"]);

// quorlEl("button", {class: "btn primary", "data-action": "save", disabled: busy}, tx("保存"))
// Strings and numbers among the children become text nodes, never markup.
function quorlEl(tag, attrs, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs || {})) {
    // aria-* and data-* keep a false as the word "false" (aria-pressed="false").
    const keepsFalse = /^(aria|data)-/.test(name);
    if (value === null || value === undefined || (value === false && !keepsFalse)) continue;
    if (/^on/i.test(name)) throw new Error(`quorlEl: no inline handler (${name}); listen instead`);
    if (name === "class" || name === "className") {
      element.className = Array.isArray(value) ? value.filter(Boolean).join(" ") : String(value);
    } else if (name === "value") {
      element.value = String(value);
    } else if (QUORL_BOOLEAN_ATTRIBUTES.has(name.toLowerCase())) {
      element.toggleAttribute(name, Boolean(value));
    } else {
      element.setAttribute(name, String(value));
    }
  }
  quorlAppend(element, children);
  return element;
}

function quorlAppend(parent, children) {
  for (const child of children) {
    if (child === null || child === undefined || child === false || child === true) continue;
    if (Array.isArray(child)) quorlAppend(parent, child);
    else if (child instanceof Node) parent.append(child);
    else parent.append(document.createTextNode(String(child)));
  }
  return parent;
}

// A line drawing on a 24 × 24 grid in the text colour.
function quorlIcon(pathData, size = 18) {
  const SVG = "http://www.w3.org/2000/svg";
  const svg = document.createElementNS(SVG, "svg");
  const attributes = {
    viewBox: "0 0 24 24", width: size, height: size, fill: "none", stroke: "currentColor",
    "stroke-width": "1.6", "stroke-linecap": "round", "stroke-linejoin": "round",
    "aria-hidden": "true", focusable: "false", class: "icon",
  };
  for (const [name, value] of Object.entries(attributes)) svg.setAttribute(name, String(value));
  const path = document.createElementNS(SVG, "path");
  path.setAttribute("d", pathData);
  svg.append(path);
  return svg;
}

const QuorlI18n = (() => {
  const STORAGE_KEY = "quorl.language";
  const PREFERENCES = ["system", "zh", "en"];
  const listeners = [];
  const missingKeys = new Set();
  let preference = readPreference();
  let language = "en";

  // "zh" and "en" are taken as stored; anything else, or a storage that cannot be read, is
  // "system".
  function readPreference() {
    try {
      const stored = localStorage.getItem(STORAGE_KEY);
      return stored === "zh" || stored === "en" ? stored : "system";
    } catch {
      return "system";
    }
  }

  function apply() {
    language = quorlResolveLanguage(preference, navigator);
    document.documentElement.lang = language === "zh" ? "zh-CN" : "en";
    for (const listener of listeners.slice()) {
      try {
        listener();
      } catch (error) {
        // One broken listener must not keep the others in the old language.
        reportError(error);
      }
    }
  }

  function t(key, values) {
    let text = String(key);
    if (language === "en") {
      if (Object.hasOwn(EN, text)) text = EN[text];
      else if (/[\u4e00-\u9fff]/.test(text)) missingKeys.add(text);
    }
    return quorlFill(text, values);
  }

  function setLang(value) {
    if (!PREFERENCES.includes(value)) return;
    preference = value;
    try {
      localStorage.setItem(STORAGE_KEY, value);
    } catch {
      // The choice then lasts only for this page.
    }
    apply();
  }

  window.addEventListener("languagechange", () => {
    if (preference === "system") apply();
  });
  // Another page of the application changed the preference, or cleared the whole storage.
  window.addEventListener("storage", (event) => {
    if (event.storageArea !== localStorage) return;
    if (event.key !== STORAGE_KEY && event.key !== null) return;
    preference = readPreference();
    apply();
  });
  apply();

  return Object.freeze({
    t,
    lang: () => language,
    preference: () => preference,
    onChange: (listener) => {
      listeners.push(listener);
    },
    locale: () => (language === "zh" ? "zh-CN" : "en-US"),
    setLang,
    missing: () => [...missingKeys],
  });
})();

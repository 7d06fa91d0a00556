<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>k9::CDlgSaveEffect</name>
    <message>
        <source>保存音效</source>
        <translation>Save effect</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>音效名称</source>
        <translation>Effect name</translation>
    </message>
    <message>
        <source>自定义%1</source>
        <translation>User %1</translation>
    </message>
    <message>
        <source>请选择保存位置！</source>
        <translation>Please choose where to save!</translation>
    </message>
    <message>
        <source>音效名称不能为空！</source>
        <translation>The effect name cannot be empty!</translation>
    </message>
    <message>
        <source>保存失败！</source>
        <translation>Saving failed!</translation>
    </message>
    <message>
        <source>您未连接设备，请先连接设备！</source>
        <translation>No device is connected; please connect the device first!</translation>
    </message>
</context>
<context>
    <name>k9::CDlgSavePreset</name>
    <message>
        <source>保存预设-%1</source>
        <translation>Save preset - %1</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>预设名称</source>
        <translation>Preset name</translation>
    </message>
    <message>
        <source>自定义%1</source>
        <translation>User %1</translation>
    </message>
    <message>
        <source>请选择预设的保存位置！</source>
        <translation>Please choose where to save the preset!</translation>
    </message>
    <message>
        <source>预设名称不能为空！</source>
        <translation>The preset name cannot be empty!</translation>
    </message>
    <message>
        <source>保存失败！</source>
        <translation>Saving failed!</translation>
    </message>
</context>
<context>
    <name>k9::CEventHandlerEffect</name>
    <message>
        <source>您尚未保存该音效！</source>
        <translation>This effect has not been saved yet!</translation>
    </message>
    <message>
        <source>%1音效文件不存在</source>
        <translation>The effect file of %1 is missing</translation>
    </message>
    <message>
        <source>您尚未保存预设！</source>
        <translation>This preset has not been saved yet!</translation>
    </message>
    <message>
        <source>保存成功！</source>
        <translation>Saved!</translation>
    </message>
    <message>
        <source>参数设置失败，请检查设备连接！</source>
        <translation>Settings did not reach the card. Check the device connection!</translation>
    </message>
    <message>
        <source>保存音效成功！</source>
        <translation>Effect saved!</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>使用</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>%1%2音效失败!</source>
        <translation>%1 effect %2 failed!</translation>
    </message>
    <message>
        <source>保存%1音效成功!</source>
        <translation>Effect %1 saved!</translation>
    </message>
    <message>
        <source>未连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>当前音效：%1</source>
        <translation>Current effect: %1</translation>
    </message>
</context>
<context>
    <name>CParamControlBinder</name>
    <message>
        <source>无效的参数转换符</source>
        <translation>Invalid conversion specifier</translation>
    </message>
</context>
<context>
    <name>ui::SDlgBase</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ui::SDlgInput</name>
    <message>
        <source>输入文本不能为空！</source>
        <translation>The text cannot be empty!</translation>
    </message>
    <message>
        <source>输入的字符个数大于%d！</source>
        <translation>More than %d characters!</translation>
    </message>
    <message>
        <source>不能包含字符“%s”</source>
        <translation>Must not contain the characters “%s”</translation>
    </message>
    <message>
        <source>请输入列表名称</source>
        <translation>Enter the list name</translation>
    </message>
</context>
<context>
    <name>ui::SHotKeyCtrl</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <source>保存位置</source>
        <translation>Save to</translation>
    </message>
</context>
<context>
    <name>aboutWindow</name>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>builtinNames</name>
    <message>
        <source>聊天</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>K歌</source>
        <translation>Karaoke</translation>
    </message>
    <message>
        <source>喊麦</source>
        <translation>MC</translation>
    </message>
    <message>
        <source>男变女</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>女变男</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>电话音</source>
        <translation>Telephone</translation>
    </message>
    <message>
        <source>娃娃音</source>
        <translation>Baby</translation>
    </message>
    <message>
        <source>电音</source>
        <translation>Auto-tune</translation>
    </message>
    <message>
        <source>听湿录干</source>
        <translation>Wet/Dry</translation>
    </message>
    <message>
        <source>自定义1</source>
        <translation>User 1</translation>
    </message>
    <message>
        <source>自定义2</source>
        <translation>User 2</translation>
    </message>
    <message>
        <source>自定义3</source>
        <translation>User 3</translation>
    </message>
    <message>
        <source>自定义4</source>
        <translation>User 4</translation>
    </message>
    <message>
        <source>自定义5</source>
        <translation>User 5</translation>
    </message>
    <message>
        <source>自定义6</source>
        <translation>User 6</translation>
    </message>
    <message>
        <source>自定义7</source>
        <translation>User 7</translation>
    </message>
    <message>
        <source>自定义8</source>
        <translation>User 8</translation>
    </message>
    <message>
        <source>自定义9</source>
        <translation>User 9</translation>
    </message>
    <message>
        <source>自定义10</source>
        <translation>User 10</translation>
    </message>
    <message>
        <source>自定义11</source>
        <translation>User 11</translation>
    </message>
    <message>
        <source>自定义12</source>
        <translation>User 12</translation>
    </message>
    <message>
        <source>自定义13</source>
        <translation>User 13</translation>
    </message>
    <message>
        <source>自定义14</source>
        <translation>User 14</translation>
    </message>
    <message>
        <source>自定义15</source>
        <translation>User 15</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>明亮</source>
        <translation>Bright</translation>
    </message>
    <message>
        <source>磁性</source>
        <translation>Rich</translation>
    </message>
    <message>
        <source>温暖</source>
        <translation>Warm</translation>
    </message>
    <message>
        <source>大众</source>
        <translation>Popular</translation>
    </message>
    <message>
        <source>动圈麦</source>
        <translation>Dyn.</translation>
    </message>
    <message>
        <source>动圈麦2</source>
        <translation>Dyn. 2</translation>
    </message>
    <message>
        <source>专业歌手</source>
        <translation>Pro singer</translation>
    </message>
    <message>
        <source>业余歌手</source>
        <translation>Amateur</translation>
    </message>
    <message>
        <source>现场表演</source>
        <translation>Live show</translation>
    </message>
    <message>
        <source>说唱表演</source>
        <translation>Rap</translation>
    </message>
    <message>
        <source>歌手1</source>
        <translation>Singer 1</translation>
    </message>
    <message>
        <source>歌手2</source>
        <translation>Singer 2</translation>
    </message>
    <message>
        <source>歌手3</source>
        <translation>Singer 3</translation>
    </message>
    <message>
        <source>魔兽音</source>
        <translation>Monster</translation>
    </message>
    <message>
        <source>回荡</source>
        <translation>Echo</translation>
    </message>
    <message>
        <source>调音台</source>
        <translation>Mixer</translation>
    </message>
    <message>
        <source>均衡</source>
        <translation>Equalizer</translation>
    </message>
    <message>
        <source>混响</source>
        <translation>Reverb</translation>
    </message>
    <message>
        <source>变声</source>
        <translation>Voice change</translation>
    </message>
</context>
<context>
    <name>deviceInfo</name>
    <message>
        <source>设备信息</source>
        <translation>Device information</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>声卡</source>
        <translation>Sound card</translation>
    </message>
    <message>
        <source>话筒</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>耳机</source>
        <translation>Headphones</translation>
    </message>
    <message>
        <source>音箱</source>
        <translation>Speaker</translation>
    </message>
    <message>
        <source>效果器</source>
        <translation>Effects unit</translation>
    </message>
</context>
<context>
    <name>mainHideWindow</name>
    <message>
        <source>NuvoraK9 Max 控制面板</source>
        <translation>NuvoraK9 Max Control Panel</translation>
    </message>
    <message>
        <source>正在载入特效，暂时不能退出软件</source>
        <translation>Sound effects are being loaded into the card; the program cannot exit now</translation>
    </message>
</context>
<context>
    <name>mainWindow</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>NuvoraK9 Max 控制面板</source>
        <translation>NuvoraK9 Max Control Panel</translation>
    </message>
    <message>
        <source>话筒</source>
        <translation>Mic</translation>
    </message>
    <message>
        <source>未连接设备！</source>
        <translation>No device connected!</translation>
    </message>
    <message>
        <source>更新程序文件upgrade.exe已经丢失！</source>
        <translation>The updater program upgrade.exe is missing!</translation>
    </message>
    <message>
        <source>当前音效:聊天</source>
        <translation>Current effect: Chat</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>聊天</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>K歌</source>
        <translation>Karaoke</translation>
    </message>
    <message>
        <source>喊麦</source>
        <translation>MC</translation>
    </message>
    <message>
        <source>男变女</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>女变男</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>电话音</source>
        <translation>Telephone</translation>
    </message>
    <message>
        <source>娃娃音</source>
        <translation>Baby</translation>
    </message>
    <message>
        <source>电音</source>
        <translation>Auto-tune</translation>
    </message>
    <message>
        <source>听湿录干</source>
        <translation>Wet/Dry</translation>
    </message>
    <message>
        <source>自定义1</source>
        <translation>User 1</translation>
    </message>
    <message>
        <source>自定义2</source>
        <translation>User 2</translation>
    </message>
    <message>
        <source>自定义3</source>
        <translation>User 3</translation>
    </message>
    <message>
        <source>自定义4</source>
        <translation>User 4</translation>
    </message>
    <message>
        <source>自定义5</source>
        <translation>User 5</translation>
    </message>
    <message>
        <source>自定义6</source>
        <translation>User 6</translation>
    </message>
    <message>
        <source>自定义7</source>
        <translation>User 7</translation>
    </message>
    <message>
        <source>自定义8</source>
        <translation>User 8</translation>
    </message>
    <message>
        <source>自定义9</source>
        <translation>User 9</translation>
    </message>
    <message>
        <source>自定义10</source>
        <translation>User 10</translation>
    </message>
    <message>
        <source>自定义11</source>
        <translation>User 11</translation>
    </message>
    <message>
        <source>自定义12</source>
        <translation>User 12</translation>
    </message>
    <message>
        <source>自定义13</source>
        <translation>User 13</translation>
    </message>
    <message>
        <source>自定义14</source>
        <translation>User 14</translation>
    </message>
    <message>
        <source>自定义15</source>
        <translation>User 15</translation>
    </message>
    <message>
        <source>设备音效</source>
        <translation>Device effects</translation>
    </message>
    <message>
        <source>我的音效</source>
        <translation>My effects</translation>
    </message>
    <message>
        <source> 音效</source>
        <translation> Effects</translation>
    </message>
    <message>
        <source>云音效</source>
        <translation>Cloud effects</translation>
    </message>
    <message>
        <source>正在获取云音效</source>
        <translation>Fetching cloud effects</translation>
    </message>
    <message>
        <source>获取失败，请检查网络连接</source>
        <translation>Failed; please check the network</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>话筒音量</source>
        <translation>Mic volume</translation>
    </message>
    <message>
        <source>伴奏音量</source>
        <translation>Music volume</translation>
    </message>
    <message>
        <source>降噪等级</source>
        <translation>NR level</translation>
    </message>
    <message>
        <source>电脑伴奏音量</source>
        <translation>PC music</translation>
    </message>
    <message>
        <source>伴奏</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>话筒+10dB</source>
        <translation>Mic +10dB</translation>
    </message>
    <message>
        <source>外接伴奏+10dB</source>
        <translation>Line in +10dB</translation>
    </message>
    <message>
        <source>闪避开关</source>
        <translation>Ducking</translation>
    </message>
    <message>
        <source>一键内放</source>
        <translation>Loopback</translation>
    </message>
    <message>
        <source>一键降噪</source>
        <translation>Denoise</translation>
    </message>
    <message>
        <source>消原声</source>
        <translation>No vocal</translation>
    </message>
    <message>
        <source>话筒静音</source>
        <translation>Mic mute</translation>
    </message>
    <message>
        <source>一键原声</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>保存音效</source>
        <translation>Save effect</translation>
    </message>
    <message>
        <source>明亮</source>
        <translation>Bright</translation>
    </message>
    <message>
        <source>磁性</source>
        <translation>Rich</translation>
    </message>
    <message>
        <source>温暖</source>
        <translation>Warm</translation>
    </message>
    <message>
        <source>大众</source>
        <translation>Popular</translation>
    </message>
    <message>
        <source>动圈麦</source>
        <translation>Dyn.</translation>
    </message>
    <message>
        <source>动圈麦2</source>
        <translation>Dyn. 2</translation>
    </message>
    <message>
        <source>保存预设</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>专业歌手</source>
        <translation>Pro singer</translation>
    </message>
    <message>
        <source>业余歌手</source>
        <translation>Amateur</translation>
    </message>
    <message>
        <source>现场表演</source>
        <translation>Live show</translation>
    </message>
    <message>
        <source>说唱表演</source>
        <translation>Rap</translation>
    </message>
    <message>
        <source>歌手1</source>
        <translation>Singer 1</translation>
    </message>
    <message>
        <source>歌手2</source>
        <translation>Singer 2</translation>
    </message>
    <message>
        <source>歌手3</source>
        <translation>Singer 3</translation>
    </message>
    <message>
        <source>魔兽音</source>
        <translation>Monster</translation>
    </message>
    <message>
        <source>混响时长</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>混响比例</source>
        <translation>Mix</translation>
    </message>
    <message>
        <source>混响音量</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>预延迟量</source>
        <translation>Pre-delay</translation>
    </message>
    <message>
        <source>变声音量</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>变声等级</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>大调</source>
        <translation>Major</translation>
    </message>
    <message>
        <source>小调</source>
        <translation>Minor</translation>
    </message>
    <message>
        <source>混响   </source>
        <translation>Reverb</translation>
    </message>
    <message>
        <source>变声  </source>
        <translation>Voice</translation>
    </message>
    <message>
        <source>收藏夹</source>
        <translation>Favourites</translation>
    </message>
    <message>
        <source>本地</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>已下载</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>重新获取云特效</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Hotkeys</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Save as mp3</source>
        <translation>Save as mp3</translation>
    </message>
</context>
<context>
    <name>main_menu</name>
    <message>
        <source>设备信息</source>
        <translation>Device information</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Run on startup</source>
        <translation>Run on startup</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>k9::CEventHandlerSound</name>
    <message>
        <source>播放失败</source>
        <translation>Playback failed</translation>
    </message>
    <message>
        <source>播放失败，未找到资源！</source>
        <translation>Playback failed: the sound was not found!</translation>
    </message>
    <message>
        <source>添加本地mp3文件</source>
        <translation>Add a local mp3 file</translation>
    </message>
    <message>
        <source>载入设备</source>
        <translation>Load into device</translation>
    </message>
    <message>
        <source>自定义1</source>
        <translation>User 1</translation>
    </message>
    <message>
        <source>自定义2</source>
        <translation>User 2</translation>
    </message>
    <message>
        <source>自定义3</source>
        <translation>User 3</translation>
    </message>
    <message>
        <source>取消收藏</source>
        <translation>Remove from favourites</translation>
    </message>
    <message>
        <source>删除热键</source>
        <translation>Delete hotkey</translation>
    </message>
    <message>
        <source>编辑热键</source>
        <translation>Edit hotkey</translation>
    </message>
    <message>
        <source>设置热键</source>
        <translation>Set hotkey</translation>
    </message>
    <message>
        <source>添加到收藏夹</source>
        <translation>Add to favourites</translation>
    </message>
    <message>
        <source>删除特效</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>收藏夹中已经存在“%1”</source>
        <translation>“%1” is already in the favourites</translation>
    </message>
    <message>
        <source>成功添加到收藏夹！</source>
        <translation>Added to the favourites!</translation>
    </message>
    <message>
        <source>请输入热键</source>
        <translation>Press a hotkey</translation>
    </message>
    <message>
        <source>此热键已经被占用！</source>
        <translation>This hotkey is already taken!</translation>
    </message>
    <message>
        <source>mp3文件(*.mp3)</source>
        <translation>mp3 files (*.mp3)</translation>
    </message>
    <message>
        <source>文件路径过长，无法添加！</source>
        <translation>The file path is too long to add!</translation>
    </message>
    <message>
        <source>下载文件失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>未找到下载的特效文件</source>
        <translation>The downloaded sound file was not found</translation>
    </message>
    <message>
        <source>未连接设备！</source>
        <translation>No device connected!</translation>
    </message>
</context>
<context>
    <name>k9::CDlgEditFileName</name>
    <message>
        <source>设置特效名称</source>
        <translation>Name the sound</translation>
    </message>
    <message>
        <source>特效名称不能为空！</source>
        <translation>The name cannot be empty!</translation>
    </message>
</context>
<context>
    <name>sound</name>
    <message>
        <source>非诚勿扰</source>
        <translation>Not for fun</translation>
    </message>
    <message>
        <source>鄙视</source>
        <translation>Boo</translation>
    </message>
    <message>
        <source>欢呼</source>
        <translation>Cheer</translation>
    </message>
    <message>
        <source>掌声</source>
        <translation>Applause</translation>
    </message>
    <message>
        <source>大哄笑</source>
        <translation>Big laugh</translation>
    </message>
    <message>
        <source>小哄笑</source>
        <translation>Giggle</translation>
    </message>
    <message>
        <source>打耳光</source>
        <translation>Slap</translation>
    </message>
    <message>
        <source>么么哒</source>
        <translation>Kiss</translation>
    </message>
    <message>
        <source>乌鸦</source>
        <translation>Crow</translation>
    </message>
    <message>
        <source>点关注</source>
        <translation>Follow</translation>
    </message>
    <message>
        <source>欢迎大哥</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>来了老弟</source>
        <translation>Hey bro</translation>
    </message>
    <message>
        <source>666</source>
        <translation>666</translation>
    </message>
    <message>
        <source>贼拉拉</source>
        <translation>Awesome</translation>
    </message>
    <message>
        <source>打他</source>
        <translation>Hit him</translation>
    </message>
    <message>
        <source>胜利</source>
        <translation>Victory</translation>
    </message>
    <message>
        <source>打的不错</source>
        <translation>Nice shot</translation>
    </message>
    <message>
        <source>救命</source>
        <translation>Help</translation>
    </message>
</context>
</TS>
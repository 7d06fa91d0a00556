#!/usr/bin/env python3
"""Fills lang_cn.ts and lang_en.ts from the tables below after lupdate has refreshed them.

The program's texts are written in Simplified Chinese, except a few English captions and tips.
lang_cn turns those English texts into Chinese and keeps every Chinese text; lang_en gives every
text its English form. A text missing from a table is reported and left unfinished.
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

CN = {
    "Show": "显示窗口", "About": "关于", "Exit": "退出", "Run on startup": "开机启动",
    "Minimize": "最小化", "Close": "关闭", "Save as mp3": "另存为mp3", "Stop": "停止",
}

EN = {
    # frame, tray, menus
    "NuvoraK9 Max 控制面板": "NuvoraK9 Max Control Panel",
    "正在载入特效，暂时不能退出软件": "Sound effects are being loaded into the card; the program cannot exit now",
    "提示": "Notice",
    "设备信息": "Device information", "检查更新": "Check for updates", "关于": "About",
    "产品名称：NuvoraK9 Max": "Product: NuvoraK9 Max",
    "硬件版本：V%1.%2": "Hardware version: V%1.%2",
    "固件版本：V%1.%2": "Firmware version: V%1.%2",
    "设备类型：%1": "Device type: %1",
    "其他": "Other", "声卡": "Sound card", "话筒": "Mic", "耳机": "Headphones", "音箱": "Speaker",
    "效果器": "Effects unit",
    "未连接设备！": "No device connected!",
    "未连接设备": "No device connected",
    "更新程序文件upgrade.exe已经丢失！": "The updater program upgrade.exe is missing!",
    "当前音效:聊天": "Current effect: Chat",
    # parameter groups and the one preset no button shows
    "回荡": "Echo", "调音台": "Mixer", "均衡": "Equalizer", "混响": "Reverb", "变声": "Voice change",
    # effect buttons
    "聊天": "Chat", "K歌": "Karaoke", "喊麦": "MC", "男变女": "Female", "女变男": "Male",
    "电话音": "Telephone", "娃娃音": "Baby", "电音": "Auto-tune", "听湿录干": "Wet/Dry",
    "设备音效": "Device effects", "我的音效": "My effects", " 音效": " Effects", "云音效": "Cloud effects",
    "正在获取云音效": "Fetching cloud effects", "获取失败，请检查网络连接": "Failed; please check the network",
    "重试": "Retry",
    # mixer
    "话筒音量": "Mic volume", "伴奏音量": "Music volume", "电脑伴奏音量": "PC music",
    "降噪等级": "NR level", "伴奏": "Music",
    "话筒+10dB": "Mic +10dB", "外接伴奏+10dB": "Line in +10dB", "闪避开关": "Ducking",
    "一键内放": "Loopback", "一键降噪": "Denoise", "消原声": "No vocal", "话筒静音": "Mic mute",
    "一键原声": "Original", "恢复默认": "Reset", "保存音效": "Save effect",
    # equaliser
    "明亮": "Bright", "磁性": "Rich", "温暖": "Warm", "大众": "Popular", "动圈麦": "Dyn.",
    "动圈麦2": "Dyn. 2", "保存预设": "Save",
    # reverb, voice change, electronic voice
    "混响   ": "Reverb", "变声  ": "Voice", "专业歌手": "Pro singer", "业余歌手": "Amateur",
    "现场表演": "Live show", "说唱表演": "Rap", "歌手1": "Singer 1", "歌手2": "Singer 2", "歌手3": "Singer 3",
    "混响时长": "Time", "混响比例": "Mix", "混响音量": "Level", "预延迟量": "Pre-delay",
    "魔兽音": "Monster", "变声音量": "Level", "变声等级": "Pitch",
    "大调": "Major", "小调": "Minor",
    # sound pads, recorder
    "收藏夹": "Favourites", "本地": "Local", "已下载": "Downloaded", "重新获取云特效": "Retry",
    "快捷键": "Hotkeys", "录音": "Recorder", "保存": "Save",
    # English captions keep their text
    "Show": "Show", "About": "About", "Exit": "Exit", "Run on startup": "Run on startup",
    "Minimize": "Minimize", "Close": "Close", "Save as mp3": "Save as mp3", "Stop": "Stop",
    # dialogs of the pages and controls
    "音效名称": "Effect name", "自定义%1": "User %1", "请选择保存位置！": "Please choose where to save!",
    "音效名称不能为空！": "The effect name cannot be empty!", "保存失败！": "Saving failed!",
    "您未连接设备，请先连接设备！": "No device is connected; please connect the device first!",
    "保存预设-%1": "Save preset - %1", "预设名称": "Preset name",
    "请选择预设的保存位置！": "Please choose where to save the preset!",
    "预设名称不能为空！": "The preset name cannot be empty!", "无效的参数转换符": "Invalid conversion specifier",
    "确定": "OK", "取消": "Cancel", "输入文本不能为空！": "The text cannot be empty!",
    "输入的字符个数大于%d！": "More than %d characters!", "不能包含字符“%s”": "Must not contain the characters “%s”",
    "请输入列表名称": "Enter the list name",
    "您尚未保存该音效！": "This effect has not been saved yet!", "%1音效文件不存在": "The effect file of %1 is missing",
    "您尚未保存预设！": "This preset has not been saved yet!", "保存成功！": "Saved!",
    "参数设置失败，请检查设备连接！": "Settings did not reach the card. Check the device connection!",
    "保存音效成功！": "Effect saved!", "使用": "Use", "%1%2音效失败!": "%1 effect %2 failed!",
    "保存%1音效成功!": "Effect %1 saved!", "当前音效：%1": "Current effect: %1", "无": "None", "保存位置": "Save to",
    # sound pads
    "播放失败": "Playback failed", "播放失败，未找到资源！": "Playback failed: the sound was not found!",
    "添加本地mp3文件": "Add a local mp3 file", "载入设备": "Load into device",
    "取消收藏": "Remove from favourites", "删除热键": "Delete hotkey", "编辑热键": "Edit hotkey",
    "设置热键": "Set hotkey", "添加到收藏夹": "Add to favourites", "删除特效": "Delete", "重命名": "Rename",
    "收藏夹中已经存在“%1”": "“%1” is already in the favourites", "成功添加到收藏夹！": "Added to the favourites!",
    "请输入热键": "Press a hotkey", "此热键已经被占用！": "This hotkey is already taken!",
    "mp3文件(*.mp3)": "mp3 files (*.mp3)", "文件路径过长，无法添加！": "The file path is too long to add!",
    "下载文件失败": "Download failed", "未找到下载的特效文件": "The downloaded sound file was not found",
    "设置特效名称": "Name the sound", "特效名称不能为空！": "The name cannot be empty!",
    "非诚勿扰": "Not for fun", "鄙视": "Boo", "欢呼": "Cheer", "掌声": "Applause", "大哄笑": "Big laugh",
    "小哄笑": "Giggle", "打耳光": "Slap", "么么哒": "Kiss", "乌鸦": "Crow", "点关注": "Follow",
    "欢迎大哥": "Welcome", "来了老弟": "Hey bro", "666": "666", "贼拉拉": "Awesome", "打他": "Hit him",
    "胜利": "Victory", "打的不错": "Nice shot", "救命": "Help",
}
for n in range(1, 16):
    EN[f"自定义{n}"] = f"User {n}"


# Texts that read differently in one context.
EN_IN_CONTEXT = {
    ("deviceInfo", "话筒"): "Microphone",
}


def fill(path: Path, table: dict, keep_chinese: bool, in_context: dict) -> int:
    tree = ET.parse(path)
    missing = 0
    for context in tree.getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            missing += fill_message(path, name, message, table, keep_chinese, in_context)
    tree.write(path, encoding="utf-8", xml_declaration=True)
    return missing


def fill_message(path, context, message, table, keep_chinese, in_context) -> int:
    source = message.findtext("source")
    translation = message.find("translation")
    text = in_context.get((context, source), table.get(source))
    if text is None and keep_chinese and not source.isascii():
        text = source
    if text is None:
        if not (keep_chinese and source.isascii()):
            print(f"{path.name}: no translation for {source!r}", file=sys.stderr)
        return 1
    translation.text = text
    translation.attrib.pop("type", None)
    return 0


def main() -> int:
    here = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
    fill(here / "lang_cn.ts", CN, keep_chinese=True, in_context={})
    fill(here / "lang_en.ts", EN, keep_chinese=False, in_context=EN_IN_CONTEXT)
    return 0


if __name__ == "__main__":
    sys.exit(main())

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>DropPlan</name>
    <message>
        <source>%1 个文件（没有空行）</source>
        <translation>%1 files (no empty row)</translation>
    </message>
    <message>
        <source>%1 个文件夹</source>
        <translation>%1 folders</translation>
    </message>
    <message>
        <source>%1 个不是文本的文件</source>
        <translation>%1 files that are not text</translation>
    </message>
    <message>
        <source>%1 个不是可读的普通文件</source>
        <translation>%1 files that are not readable regular files</translation>
    </message>
    <message>
        <source>未放入：%1（%2%3）</source>
        <translation>Not put in: %1 (%2%3)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source> 等</source>
        <translation> and more</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>没有空行</source>
        <translation>no empty row</translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>无法打印：</source>
        <translation>Cannot print: </translation>
    </message>
</context>
<context>
    <name>ExportActions</name>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>统一响度 (EBU R128)</source>
        <translation>Normalize loudness (EBU R128)</translation>
    </message>
    <message>
        <source>导入时的发现</source>
        <translation>Findings of the import</translation>
    </message>
    <message>
        <source>简谱写不下的地方已尽量接近，如下：</source>
        <translation>Where numbered notation cannot write it exactly, it comes as close as it can:</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>导入 MusicXML</source>
        <translation>Import MusicXML</translation>
    </message>
    <message>
        <source>MusicXML 乐谱 (*.musicxml *.xml *.mxl)</source>
        <translation>MusicXML scores (*.musicxml *.xml *.mxl)</translation>
    </message>
    <message>
        <source>把乐谱写入文件夹</source>
        <translation>Write the scores into a folder</translation>
    </message>
    <message>
        <source>导入 MusicXML…</source>
        <translation>Import MusicXML…</translation>
    </message>
    <message>
        <source>音频…</source>
        <translation>Audio…</translation>
    </message>
    <message>
        <source>正在导出，请等它写完或取消。</source>
        <translation>Exporting: wait until it is written, or cancel it.</translation>
    </message>
    <message>
        <source>没有可导出的乐谱：请先为一行选择乐谱文件。</source>
        <translation>No score to export: choose a score file for a row first.</translation>
    </message>
    <message>
        <source>不能导出到乐谱文件本身：%1</source>
        <translation>Cannot export to the score file itself: %1</translation>
    </message>
    <message>
        <source>导出</source>
        <comment>verb of 无法%1 %2</comment>
        <translation>export</translation>
    </message>
    <message>
        <source>导出 %1</source>
        <translation>Export %1</translation>
    </message>
    <message>
        <source>文件夹“%1”里已有乐谱文件（%2）。替换同名的文件吗？其他文件保留。</source>
        <translation>The folder “%1” already holds score files (%2). Replace the files of the same names? Other files are kept.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>导入</source>
        <comment>verb of 无法%1 %2</comment>
        <translation>import</translation>
    </message>
    <message>
        <source>导入 %1</source>
        <translation>Import %1</translation>
    </message>
    <message>
        <source>无法%1 %2：%3</source>
        <translation>Could not %1 %2: %3</translation>
    </message>
</context>
<context>
    <name>FileProblemText</name>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>不是文件（是文件夹）</source>
        <translation>not a file (a folder)</translation>
    </message>
    <message>
        <source>不是普通文件（管道/设备）</source>
        <translation>not a regular file (a pipe or device)</translation>
    </message>
    <message>
        <source>没有读取权限</source>
        <translation>no permission to read</translation>
    </message>
    <message>
        <source>不是文本文件</source>
        <translation>not a text file</translation>
    </message>
    <message>
        <source>输入/输出错误</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>内存不足，文件太大</source>
        <translation>out of memory, the file is too large</translation>
    </message>
    <message>
        <source>读取出错（%1）</source>
        <translation>error while reading (%1)</translation>
    </message>
</context>
<context>
    <name>InstrumentFilter</name>
    <message>
        <source>查找乐器</source>
        <translation>Find an instrument</translation>
    </message>
    <message>
        <source>拼音首字母或乐器名</source>
        <translation>Pinyin initials or instrument name</translation>
    </message>
    <message>
        <source>输入拼音首字母（如 dtq）或名称中的字（如 提琴）查找乐器；↑ ↓ 选择，回车确定，Esc 取消</source>
        <translation>Type pinyin initials (such as dtq) or part of the name (such as violin) to find an instrument; ↑ ↓ choose, Enter confirms, Esc cancels</translation>
    </message>
    <message>
        <source>找到的乐器</source>
        <translation>Instruments found</translation>
    </message>
</context>
<context>
    <name>InstrumentNames</name>
    <message>
        <source>大钢琴（声学钢琴）</source>
        <translation>Acoustic Grand Piano</translation>
    </message>
    <message>
        <source>明亮的钢琴</source>
        <translation>Bright Acoustic Piano</translation>
    </message>
    <message>
        <source>电钢琴</source>
        <translation>Electric Grand Piano</translation>
    </message>
    <message>
        <source>酒吧钢琴</source>
        <translation>Honky-tonk Piano</translation>
    </message>
    <message>
        <source>柔和的电钢琴</source>
        <translation>Electric Piano 1</translation>
    </message>
    <message>
        <source>加合唱效果的电钢琴</source>
        <translation>Electric Piano 2</translation>
    </message>
    <message>
        <source>羽管键琴</source>
        <translation>Harpsichord</translation>
    </message>
    <message>
        <source>科拉维科特琴</source>
        <translation>Clavinet</translation>
    </message>
    <message>
        <source>钢片琴</source>
        <translation>Celesta</translation>
    </message>
    <message>
        <source>钟琴</source>
        <translation>Glockenspiel</translation>
    </message>
    <message>
        <source>八音盒</source>
        <translation>Music Box</translation>
    </message>
    <message>
        <source>颤音琴</source>
        <translation>Vibraphone</translation>
    </message>
    <message>
        <source>马林巴</source>
        <translation>Marimba</translation>
    </message>
    <message>
        <source>木琴</source>
        <translation>Xylophone</translation>
    </message>
    <message>
        <source>管钟</source>
        <translation>Tubular Bells</translation>
    </message>
    <message>
        <source>大扬琴</source>
        <translation>Dulcimer</translation>
    </message>
    <message>
        <source>击杆风琴</source>
        <translation>Drawbar Organ</translation>
    </message>
    <message>
        <source>打击式风琴</source>
        <translation>Percussive Organ</translation>
    </message>
    <message>
        <source>摇滚风琴</source>
        <translation>Rock Organ</translation>
    </message>
    <message>
        <source>教堂风琴</source>
        <translation>Church Organ</translation>
    </message>
    <message>
        <source>簧管风琴</source>
        <translation>Reed Organ</translation>
    </message>
    <message>
        <source>手风琴</source>
        <translation>Accordion</translation>
    </message>
    <message>
        <source>口琴</source>
        <translation>Harmonica</translation>
    </message>
    <message>
        <source>探戈手风琴</source>
        <translation>Tango Accordion</translation>
    </message>
    <message>
        <source>尼龙弦吉他</source>
        <translation>Acoustic Guitar (nylon)</translation>
    </message>
    <message>
        <source>钢弦吉他</source>
        <translation>Acoustic Guitar (steel)</translation>
    </message>
    <message>
        <source>爵士电吉他</source>
        <translation>Electric Guitar (jazz)</translation>
    </message>
    <message>
        <source>清音电吉他</source>
        <translation>Electric Guitar (clean)</translation>
    </message>
    <message>
        <source>闷音电吉他</source>
        <translation>Electric Guitar (muted)</translation>
    </message>
    <message>
        <source>加驱动效果的电吉他</source>
        <translation>Overdriven Guitar</translation>
    </message>
    <message>
        <source>加失真效果的电吉他</source>
        <translation>Distortion Guitar</translation>
    </message>
    <message>
        <source>吉他和音</source>
        <translation>Guitar Harmonics</translation>
    </message>
    <message>
        <source>大贝司（声学贝司）</source>
        <translation>Acoustic Bass</translation>
    </message>
    <message>
        <source>电贝司（指弹）</source>
        <translation>Electric Bass (finger)</translation>
    </message>
    <message>
        <source>电贝司（拨片）</source>
        <translation>Electric Bass (pick)</translation>
    </message>
    <message>
        <source>无品贝司</source>
        <translation>Fretless Bass</translation>
    </message>
    <message>
        <source>掌击Bass 1</source>
        <translation>Slap Bass 1</translation>
    </message>
    <message>
        <source>掌击Bass 2</source>
        <translation>Slap Bass 2</translation>
    </message>
    <message>
        <source>电子合成Bass 1</source>
        <translation>Synth Bass 1</translation>
    </message>
    <message>
        <source>电子合成Bass 2</source>
        <translation>Synth Bass 2</translation>
    </message>
    <message>
        <source>小提琴</source>
        <translation>Violin</translation>
    </message>
    <message>
        <source>中提琴</source>
        <translation>Viola</translation>
    </message>
    <message>
        <source>大提琴</source>
        <translation>Cello</translation>
    </message>
    <message>
        <source>低音大提琴</source>
        <translation>Contrabass</translation>
    </message>
    <message>
        <source>弦乐群颤音音色</source>
        <translation>Tremolo Strings</translation>
    </message>
    <message>
        <source>弦乐群拨弦音色</source>
        <translation>Pizzicato Strings</translation>
    </message>
    <message>
        <source>竖琴</source>
        <translation>Orchestral Harp</translation>
    </message>
    <message>
        <source>定音鼓</source>
        <translation>Timpani</translation>
    </message>
    <message>
        <source>弦乐合奏音色1</source>
        <translation>String Ensemble 1</translation>
    </message>
    <message>
        <source>弦乐合奏音色2</source>
        <translation>String Ensemble 2</translation>
    </message>
    <message>
        <source>合成弦乐合奏音色1</source>
        <translation>Synth Strings 1</translation>
    </message>
    <message>
        <source>合成弦乐合奏音色2</source>
        <translation>Synth Strings 2</translation>
    </message>
    <message>
        <source>人声合唱“啊”</source>
        <translation>Choir Aahs</translation>
    </message>
    <message>
        <source>人声“嘟”</source>
        <translation>Voice Oohs</translation>
    </message>
    <message>
        <source>合成人声</source>
        <translation>Synth Voice</translation>
    </message>
    <message>
        <source>管弦乐敲击齐奏</source>
        <translation>Orchestra Hit</translation>
    </message>
    <message>
        <source>小号</source>
        <translation>Trumpet</translation>
    </message>
    <message>
        <source>长号</source>
        <translation>Trombone</translation>
    </message>
    <message>
        <source>大号</source>
        <translation>Tuba</translation>
    </message>
    <message>
        <source>加弱音器小号</source>
        <translation>Muted Trumpet</translation>
    </message>
    <message>
        <source>圆号</source>
        <translation>French Horn</translation>
    </message>
    <message>
        <source>铜管组合奏</source>
        <translation>Brass Section</translation>
    </message>
    <message>
        <source>合成铜管音色1</source>
        <translation>Synth Brass 1</translation>
    </message>
    <message>
        <source>合成铜管音色2</source>
        <translation>Synth Brass 2</translation>
    </message>
    <message>
        <source>高音萨克斯风</source>
        <translation>Soprano Sax</translation>
    </message>
    <message>
        <source>次中音萨克斯风</source>
        <translation>Alto Sax</translation>
    </message>
    <message>
        <source>中音萨克斯风</source>
        <translation>Tenor Sax</translation>
    </message>
    <message>
        <source>低音萨克斯风</source>
        <translation>Baritone Sax</translation>
    </message>
    <message>
        <source>双簧管</source>
        <translation>Oboe</translation>
    </message>
    <message>
        <source>英国管</source>
        <translation>English Horn</translation>
    </message>
    <message>
        <source>巴松（大管）</source>
        <translation>Bassoon</translation>
    </message>
    <message>
        <source>单簧管（黑管）</source>
        <translation>Clarinet</translation>
    </message>
    <message>
        <source>短笛</source>
        <translation>Piccolo</translation>
    </message>
    <message>
        <source>长笛</source>
        <translation>Flute</translation>
    </message>
    <message>
        <source>竖笛</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>排箫</source>
        <translation>Pan Flute</translation>
    </message>
    <message>
        <source>吹酒瓶口</source>
        <translation>Blown Bottle</translation>
    </message>
    <message>
        <source>日本尺八</source>
        <translation>Shakuhachi</translation>
    </message>
    <message>
        <source>口哨声</source>
        <translation>Whistle</translation>
    </message>
    <message>
        <source>奥卡雷那</source>
        <translation>Ocarina</translation>
    </message>
    <message>
        <source>合成主音1（方波）</source>
        <translation>Lead 1 (square)</translation>
    </message>
    <message>
        <source>合成主音2（锯齿波）</source>
        <translation>Lead 2 (sawtooth)</translation>
    </message>
    <message>
        <source>合成主音3</source>
        <translation>Lead 3 (calliope)</translation>
    </message>
    <message>
        <source>合成主音4</source>
        <translation>Lead 4 (chiff)</translation>
    </message>
    <message>
        <source>合成主音5</source>
        <translation>Lead 5 (charang)</translation>
    </message>
    <message>
        <source>合成主音6（人声）</source>
        <translation>Lead 6 (voice)</translation>
    </message>
    <message>
        <source>合成主音7（平行五度）</source>
        <translation>Lead 7 (fifths)</translation>
    </message>
    <message>
        <source>合成主音8（贝司加主音）</source>
        <translation>Lead 8 (bass + lead)</translation>
    </message>
    <message>
        <source>合成音色1（新世纪）</source>
        <translation>Pad 1 (new age)</translation>
    </message>
    <message>
        <source>合成音色2 （温暖）</source>
        <translation>Pad 2 (warm)</translation>
    </message>
    <message>
        <source>合成音色3</source>
        <translation>Pad 3 (polysynth)</translation>
    </message>
    <message>
        <source>合成音色4 （合唱）</source>
        <translation>Pad 4 (choir)</translation>
    </message>
    <message>
        <source>合成音色5</source>
        <translation>Pad 5 (bowed)</translation>
    </message>
    <message>
        <source>合成音色6 （金属声）</source>
        <translation>Pad 6 (metallic)</translation>
    </message>
    <message>
        <source>合成音色7 （光环）</source>
        <translation>Pad 7 (halo)</translation>
    </message>
    <message>
        <source>合成音色8</source>
        <translation>Pad 8 (sweep)</translation>
    </message>
    <message>
        <source>合成效果 1 雨声</source>
        <translation>FX 1 (rain)</translation>
    </message>
    <message>
        <source>合成效果 2 音轨</source>
        <translation>FX 2 (soundtrack)</translation>
    </message>
    <message>
        <source>合成效果 3 水晶</source>
        <translation>FX 3 (crystal)</translation>
    </message>
    <message>
        <source>合成效果 4 大气</source>
        <translation>FX 4 (atmosphere)</translation>
    </message>
    <message>
        <source>合成效果 5 明亮</source>
        <translation>FX 5 (brightness)</translation>
    </message>
    <message>
        <source>合成效果 6 鬼怪</source>
        <translation>FX 6 (goblins)</translation>
    </message>
    <message>
        <source>合成效果 7 回声</source>
        <translation>FX 7 (echoes)</translation>
    </message>
    <message>
        <source>合成效果 8 科幻</source>
        <translation>FX 8 (sci-fi)</translation>
    </message>
    <message>
        <source>西塔尔（印度）</source>
        <translation>Sitar</translation>
    </message>
    <message>
        <source>班卓琴（美洲）</source>
        <translation>Banjo</translation>
    </message>
    <message>
        <source>三昧线（日本）</source>
        <translation>Shamisen</translation>
    </message>
    <message>
        <source>十三弦筝（日本）</source>
        <translation>Koto</translation>
    </message>
    <message>
        <source>卡林巴</source>
        <translation>Kalimba</translation>
    </message>
    <message>
        <source>风笛</source>
        <translation>Bagpipe</translation>
    </message>
    <message>
        <source>民族提琴</source>
        <translation>Fiddle</translation>
    </message>
    <message>
        <source>山奈</source>
        <translation>Shanai</translation>
    </message>
    <message>
        <source>叮当铃</source>
        <translation>Tinkle Bell</translation>
    </message>
    <message>
        <source>Agogo</source>
        <translation>Agogo</translation>
    </message>
    <message>
        <source>钢鼓</source>
        <translation>Steel Drums</translation>
    </message>
    <message>
        <source>木鱼</source>
        <translation>Woodblock</translation>
    </message>
    <message>
        <source>太鼓</source>
        <translation>Taiko Drum</translation>
    </message>
    <message>
        <source>通通鼓</source>
        <translation>Melodic Tom</translation>
    </message>
    <message>
        <source>合成鼓</source>
        <translation>Synth Drum</translation>
    </message>
    <message>
        <source>铜钹</source>
        <translation>Reverse Cymbal</translation>
    </message>
    <message>
        <source>吉他换把杂音</source>
        <translation>Guitar Fret Noise</translation>
    </message>
    <message>
        <source>呼吸声</source>
        <translation>Breath Noise</translation>
    </message>
    <message>
        <source>海浪声</source>
        <translation>Seashore</translation>
    </message>
    <message>
        <source>鸟鸣</source>
        <translation>Bird Tweet</translation>
    </message>
    <message>
        <source>电话铃</source>
        <translation>Telephone Ring</translation>
    </message>
    <message>
        <source>直升机</source>
        <translation>Helicopter</translation>
    </message>
    <message>
        <source>鼓掌声</source>
        <translation>Applause</translation>
    </message>
    <message>
        <source>枪声</source>
        <translation>Gunshot</translation>
    </message>
    <message>
        <source>打击乐器</source>
        <translation>Percussion</translation>
    </message>
</context>
<context>
    <name>ManualWindow</name>
    <message>
        <source>:/text/manual.html</source>
        <comment>the manual of this language</comment>
        <translation>:/text/manual.en.html</translation>
    </message>
    <message>
        <source>Tindral 使用手册</source>
        <translation>Tindral manual</translation>
    </message>
</context>
<context>
    <name>PlayControls</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>播放进度</source>
        <translation>Playback position</translation>
    </message>
</context>
<context>
    <name>PracticeBar</name>
    <message>
        <source>渐快练习(&amp;J)</source>
        <translation>Speed trainer(&amp;J)</translation>
    </message>
    <message>
        <source>渐快练习：在乐谱中选定一段后按 L 循环播放，每播一遍加快一步，从起始速度直到目标速度；开了预备拍则每遍之前都有预备拍 (Alt+J)</source>
        <translation>Speed trainer: select a passage in the score and press L to loop it, one step faster each time, from the starting speed up to the target speed; with the count-in on, each pass starts with a count-in (Alt+J)</translation>
    </message>
    <message>
        <source>从(&amp;Q)</source>
        <translation>F&amp;rom</translation>
    </message>
    <message>
        <source>渐快练习起始速度</source>
        <translation>Speed trainer starting speed</translation>
    </message>
    <message>
        <source>渐快练习第一遍的速度 (Alt+Q)</source>
        <translation>The speed of the speed trainer&apos;s first pass (Alt+R)</translation>
    </message>
    <message>
        <source>到(&amp;T)</source>
        <translation>To(&amp;T)</translation>
    </message>
    <message>
        <source>渐快练习目标速度</source>
        <translation>Speed trainer target speed</translation>
    </message>
    <message>
        <source>渐快练习的目标速度：到了以后一直按这个速度循环 (Alt+T)</source>
        <translation>The speed trainer&apos;s target speed: once reached, the loop stays at this speed (Alt+T)</translation>
    </message>
    <message>
        <source>每遍(&amp;B)</source>
        <translation>Step(&amp;B)</translation>
    </message>
    <message>
        <source>渐快练习每遍加快</source>
        <translation>Speed trainer step per pass</translation>
    </message>
    <message>
        <source>渐快练习每播一遍速度改变多少 (Alt+B)</source>
        <translation>How much the speed trainer changes the speed with each pass (Alt+B)</translation>
    </message>
    <message>
        <source>渐快练习正在播放第几遍，以及这一遍的速度</source>
        <translation>Which pass the speed trainer is playing, and its speed</translation>
    </message>
    <message>
        <source>伴奏音量(&amp;A)</source>
        <translation>Backing(&amp;A)</translation>
    </message>
    <message>
        <source>伴奏音量</source>
        <translation>Accompaniment volume</translation>
    </message>
    <message>
        <source>伴奏音量：有一行独奏时，其他各行按自己音量的这个百分比轻声伴随 (Alt+A)</source>
        <translation>Accompaniment volume: while one row plays solo, the other rows accompany it softly at this percentage of their own volume (Alt+A)</translation>
    </message>
    <message>
        <source>第 %1 遍 · %2%</source>
        <translation>Pass %1 · %2%</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>速度：Ctrl+[ 放慢，Ctrl+] 加快，Ctrl+0 原速</source>
        <translation>Tempo: Ctrl+[ slower, Ctrl+] faster, Ctrl+0 original tempo</translation>
    </message>
    <message>
        <source>移调</source>
        <translation>Key</translation>
    </message>
    <message>
        <source> 半音</source>
        <translation> st</translation>
    </message>
    <message>
        <source>移调：Ctrl+↑ 升高半音，Ctrl+↓ 降低半音（打击乐器不变）</source>
        <translation>Transpose: Ctrl+↑ up a semitone, Ctrl+↓ down a semitone (percussion stays as it is)</translation>
    </message>
    <message>
        <source>预备拍</source>
        <translation>Count-in</translation>
    </message>
    <message>
        <source>预备拍：开始前先响一小节的拍子 (Ctrl+Shift+C)</source>
        <translation>Count-in: one bar of beats sounds before the start (Ctrl+Shift+C)</translation>
    </message>
    <message>
        <source>节拍器</source>
        <translation>Metro</translation>
    </message>
    <message>
        <source>节拍器：播放时每拍响一声 (Ctrl+Shift+M)</source>
        <translation>Metronome: a click on every beat while playing (Ctrl+Shift+M)</translation>
    </message>
    <message>
        <source>拍子音量</source>
        <translation>Clicks</translation>
    </message>
    <message>
        <source>预备拍和节拍器的音量：Ctrl+Shift+↑ 加大，Ctrl+Shift+↓ 减小</source>
        <translation>Volume of the count-in and the metronome: Ctrl+Shift+↑ louder, Ctrl+Shift+↓ softer</translation>
    </message>
    <message>
        <source>放慢</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>加快</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>原速</source>
        <translation>Original tempo</translation>
    </message>
    <message>
        <source>升高半音</source>
        <translation>Up a semitone</translation>
    </message>
    <message>
        <source>降低半音</source>
        <translation>Down a semitone</translation>
    </message>
    <message>
        <source>加大拍子音量</source>
        <translation>Louder clicks</translation>
    </message>
    <message>
        <source>减小拍子音量</source>
        <translation>Softer clicks</translation>
    </message>
    <message>
        <source>移调</source>
        <comment>accessible name</comment>
        <translation>Transpose</translation>
    </message>
    <message>
        <source>拍子音量</source>
        <comment>accessible name</comment>
        <translation>Click volume</translation>
    </message>
</context>
<context>
    <name>PrintActions</name>
    <message>
        <source>打印(&amp;P)…</source>
        <translation>&amp;Print…</translation>
    </message>
    <message>
        <source>打印预览(&amp;V)…</source>
        <translation>Print Pre&amp;view…</translation>
    </message>
    <message>
        <source>没有可打印的乐谱：请先为一行选择乐谱文件。</source>
        <translation>No score to print: choose a score file for a row first.</translation>
    </message>
</context>
<context>
    <name>ReadingBar</name>
    <message>
        <source>正在读取乐谱…</source>
        <translation>Reading the scores…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>停止读取 (Esc)</source>
        <translation>Stop reading (Esc)</translation>
    </message>
</context>
<context>
    <name>RowCaption</name>
    <message>
        <source> · %1</source>
        <translation> · %1</translation>
    </message>
    <message>
        <source>简谱文本（jianpu-ly）</source>
        <translation>jianpu-ly text</translation>
    </message>
    <message>
        <source>经典格式</source>
        <translation>classic format</translation>
    </message>
</context>
<context>
    <name>RowStrip</name>
    <message>
        <source>显示乐谱</source>
        <translation>Show the score</translation>
    </message>
    <message>
        <source>█打击乐器专用乐谱</source>
        <translation>█Percussion only</translation>
    </message>
    <message>
        <source>乐谱%1:</source>
        <translation>Row %1:</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>音量：0 到 %1</source>
        <translation>Volume: 0 to %1</translation>
    </message>
    <message>
        <source>独奏</source>
        <translation>Solo</translation>
    </message>
    <message>
        <source>独奏：突出这一行，其他各行以“伴奏音量”轻声伴随；播放中也立即生效 (Alt+S：有焦点的一行)</source>
        <translation>Solo: bring this row forward, the other rows accompany it softly at the “Accompaniment” volume; takes effect at once, also while playing (Alt+S: the row with the focus)</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>静音：这一行不出声，但照常走；取消后从下一个音符起立即响起 (Alt+M：有焦点的一行)</source>
        <translation>Mute: this row is silent but keeps going; unmuted, it sounds again from its next note (Alt+M: the row with the focus)</translation>
    </message>
    <message>
        <source>独奏本行</source>
        <translation>Solo this row</translation>
    </message>
    <message>
        <source>静音本行</source>
        <translation>Mute this row</translation>
    </message>
    <message>
        <source>新建乐谱</source>
        <translation>New score</translation>
    </message>
    <message>
        <source>新建经典乐谱</source>
        <translation>New classic score</translation>
    </message>
    <message>
        <source>转换为 jianpu-ly 文本</source>
        <translation>Convert to jianpu-ly text</translation>
    </message>
    <message>
        <source>乐谱语言：%1</source>
        <translation>Score language: %1</translation>
    </message>
    <message>
        <source>声部：%1</source>
        <translation>Part: %1</translation>
    </message>
</context>
<context>
    <name>RowsPrint</name>
    <message>
        <source>无法打印%1：%2</source>
        <translation>Could not print %1: %2</translation>
    </message>
    <message>
        <source>打印预览</source>
        <translation>Print Preview</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>SaveQuestion</name>
    <message>
        <source>保存我的</source>
        <translation>Save mine</translation>
    </message>
    <message>
        <source>重新载入</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ScoreEditorPane</name>
    <message>
        <source>乐谱</source>
        <translation>Score</translation>
    </message>
    <message>
        <source>保存乐谱</source>
        <translation>Save score</translation>
    </message>
    <message>
        <source>文件已被其他程序修改。</source>
        <translation>The file was changed by another program.</translation>
    </message>
    <message>
        <source>重新载入</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>保留我的修改</source>
        <translation>Keep my changes</translation>
    </message>
    <message>
        <source>文件已删除</source>
        <translation>file deleted</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>这个乐谱文件太长（%1 MB），不能在这里编辑：请用文本编辑器修改它，保存后这里会自动读入。编辑器最多打开 %2 MB 的乐谱。</source>
        <translation>This score file is too long (%1 MB) to edit here: change it in a text editor; once saved, it is read in here by itself. The editor opens scores of up to %2 MB.</translation>
    </message>
    <message>
        <source>乐谱%1: %2%3%4</source>
        <translation>Score %1: %2%3%4</translation>
    </message>
    <message>
        <source>未命名</source>
        <translation>untitled</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>第 %1 行第 %2 列：%3</source>
        <translation>Line %1, column %2: %3</translation>
    </message>
    <message>
        <source>jianpu-ly 乐谱 (*.jly);;所有文件 (*)</source>
        <translation>jianpu-ly scores (*.jly);;All files (*)</translation>
    </message>
    <message>
        <source>乐谱 (*.txt);;所有文件 (*)</source>
        <translation>Scores (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>乐谱%1已经是 jianpu-ly 文本，不需要转换。</source>
        <translation>Score %1 is jianpu-ly text already: there is nothing to convert.</translation>
    </message>
    <message>
        <source>无法保存：无法确定“%1”是哪个文件，下面这些文件的名字里有不是 UTF-8 的字节，显示出来都是这个名字：
%2
请换一个名字。</source>
        <translation>Cannot save: which file “%1” is cannot be told; the names of these files hold bytes that are not UTF-8, and they all show as this name:
%2
Please choose another name.</translation>
    </message>
    <message>
        <source>乐谱“%1”在读入后已被其他程序（或另一个窗口）修改。保存会覆盖那些修改。
保存我的：用这里的文字覆盖文件；重新载入：放弃这里的修改，读入文件现在的内容。</source>
        <translation>The score “%1” was changed by another program (or another window) after it was read. Saving overwrites those changes.
Save mine: overwrite the file with the text here; Reload: drop the changes here and read what the file holds now.</translation>
    </message>
    <message>
        <source>用 GBK 保存后，这个文件会被当作 UTF-8 读出，文字会变。</source>
        <translation>Saved as GBK, this file would be read back as UTF-8, and its text would change.</translation>
    </message>
    <message>
        <source>有 %1 个字符无法用 GBK 保存（第一个在第 %2 行第 %3 列：%4）。</source>
        <translation>%1 characters cannot be saved in GBK (the first at line %2, column %3: %4).</translation>
    </message>
    <message>
        <source>改用 UTF-8 保存吗？</source>
        <translation>Save as UTF-8 instead?</translation>
    </message>
    <message>
        <source>文件中有编辑器无法原样保留的字节（如混用的换行或 GBK 中无字的字节），保存会改变它们。仍要保存吗？</source>
        <translation>The file holds bytes the editor cannot keep as they are (such as mixed line endings, or bytes that are no character in GBK); saving changes them. Save anyway?</translation>
    </message>
    <message>
        <source>无法保存：</source>
        <translation>Cannot save: </translation>
    </message>
    <message>
        <source>乐谱%1“%2”</source>
        <translation>score %1 “%2”</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>有未保存的修改。要保存吗？</source>
        <translation>There are unsaved changes. Save them?</translation>
    </message>
</context>
<context>
    <name>ScoreViewLink</name>
    <message>
        <source>保存乐谱</source>
        <translation>Save score</translation>
    </message>
</context>
<context>
    <name>SongActions</name>
    <message>
        <source>Tindral 曲目 (*.tindral)</source>
        <translation>Tindral songs (*.tindral)</translation>
    </message>
    <message>
        <source>保存曲目</source>
        <translation>Save song</translation>
    </message>
    <message>
        <source>打开曲目</source>
        <translation>Open song</translation>
    </message>
    <message>
        <source>新建曲目</source>
        <translation>New song</translation>
    </message>
    <message>
        <source>打开曲目…</source>
        <translation>Open song…</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>最近的曲目</source>
        <translation>Recent songs</translation>
    </message>
    <message>
        <source>无法打开曲目：
</source>
        <translation>Cannot open the song:
</translation>
    </message>
    <message>
        <source>曲目里有本程序不认识的内容，已原样保留，保存时写回：
</source>
        <translation>The song holds things this program does not know; they are kept as they are and written back when it is saved:
</translation>
    </message>
    <message>
        <source>曲目“%1”在打开后已被其他程序（或另一个窗口）修改。保存会覆盖那些修改。
保存我的：用这里的各行覆盖文件；重新载入：放弃这里的修改，打开文件现在的内容。</source>
        <translation>The song “%1” was changed by another program (or another window) after it was opened. Saving overwrites those changes.
Save mine: overwrite the file with the rows here; Reload: drop the changes here and open what the file holds now.</translation>
    </message>
    <message>
        <source>曲目没有保存：
</source>
        <translation>The song was not saved:
</translation>
    </message>
    <message>
        <source>各行的乐谱、乐器和音量还没有保存为曲目。要保存吗？</source>
        <translation>The rows&apos; scores, instruments and volumes are not saved as a song yet. Save them?</translation>
    </message>
    <message>
        <source>曲目“%1”有未保存的修改。要保存吗？</source>
        <translation>The song “%1” has unsaved changes. Save them?</translation>
    </message>
    <message>
        <source>曲目文件已不存在，已从“最近的曲目”中移除：
</source>
        <translation>The song file no longer exists; it was taken out of “Recent songs”:
</translation>
    </message>
</context>
<context>
    <name>SoundDialog</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>选择音色库</source>
        <translation>Choose a SoundFont</translation>
    </message>
    <message>
        <source>SoundFont 音色库 (*.sf2 *.sf3);;所有文件 (*)</source>
        <translation>SoundFonts (*.sf2 *.sf3);;All files (*)</translation>
    </message>
    <message>
        <source>音色库</source>
        <translation>SoundFont</translation>
    </message>
    <message>
        <source>默认（没有找到 General MIDI 音色库）</source>
        <translation>Default (no General MIDI SoundFont found)</translation>
    </message>
    <message>
        <source>默认：%1</source>
        <translation>Default: %1</translation>
    </message>
    <message>
        <source>浏览(&amp;B)…</source>
        <translation>&amp;Browse…</translation>
    </message>
    <message>
        <source>默认(&amp;D)</source>
        <translation>&amp;Default</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>内置合成器 (FluidSynth)</source>
        <translation>Built-in synthesizer (FluidSynth)</translation>
    </message>
    <message>
        <source>MIDI 端口 %1</source>
        <translation>MIDI port %1</translation>
    </message>
    <message>
        <source>MIDI 端口 %1（现在找不到）</source>
        <translation>MIDI port %1 (not found now)</translation>
    </message>
    <message>
        <source>延迟</source>
        <translation>Latency</translation>
    </message>
    <message>
        <source> 毫秒</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>内置合成器的音频缓冲：越短，按下播放后越快听到声音；声音断断续续时请调长（默认 %1 毫秒）。</source>
        <translation>The built-in synthesizer&apos;s audio buffer: the shorter, the sooner you hear the sound after pressing play; make it longer when the sound stutters (default %1 ms).</translation>
    </message>
    <message>
        <source>音色库(&amp;S)：</source>
        <translation>&amp;SoundFont:</translation>
    </message>
    <message>
        <source>输出(&amp;O)：</source>
        <translation>&amp;Output:</translation>
    </message>
    <message>
        <source>延迟(&amp;L)：</source>
        <translation>&amp;Latency:</translation>
    </message>
    <message>
        <source>正在使用：</source>
        <translation>In use:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>无法读取音色库 %1：这是一个文件夹。</source>
        <translation>Cannot read the SoundFont %1: it is a folder.</translation>
    </message>
    <message>
        <source>无法读取音色库 %1：%2。</source>
        <translation>Cannot read the SoundFont %1: %2.</translation>
    </message>
    <message>
        <source>%1 不是 SoundFont 音色库（.sf2 或 .sf3 文件）。</source>
        <translation>%1 is not a SoundFont (an .sf2 or .sf3 file).</translation>
    </message>
</context>
<context>
    <name>SoundSettings</name>
    <message>
        <source>“%1”（%2）</source>
        <translation>“%1” (%2)</translation>
    </message>
    <message>
        <source>声音输出：MIDI 端口 %1</source>
        <translation>Sound output: MIDI port %1</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>内置合成器无法发声，</source>
        <translation>The built-in synthesizer cannot sound; </translation>
    </message>
    <message>
        <source>无法打开所选的 MIDI 端口 %1，</source>
        <translation>Could not open the chosen MIDI port %1; </translation>
    </message>
    <message>
        <source>无法打开所选的 MIDI 端口 %1：改用内置合成器。请在“设置”中另选输出。</source>
        <translation>Could not open the chosen MIDI port %1: the built-in synthesizer plays instead. Choose another output in “Settings”.</translation>
    </message>
    <message>
        <source>无法载入所选的音色库 %1：改用 %2。</source>
        <translation>Could not load the chosen SoundFont %1: %2 is used instead.</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>没有声音输出：找不到声音服务器 (PulseAudio)。请启动声音服务器，Tindral 会自动重新连接。</source>
        <translation>No sound output: the sound server (PulseAudio) cannot be found. Please start the sound server; Tindral connects again by itself.</translation>
    </message>
    <message>
        <source>没有声音输出：声音服务器 (PulseAudio) 已断开，正在重新连接。请检查声音服务器是否在运行。</source>
        <translation>No sound output: the sound server (PulseAudio) went away; connecting again. Please check that the sound server is running.</translation>
    </message>
    <message>
        <source>没有声音输出：内置合成器无法发声，也找不到 MIDI 输出端口。请启动声音服务器或连接 MIDI 设备，然后重新启动 Tindral。</source>
        <translation>No sound output: the built-in synthesizer cannot sound, and there is no MIDI output port. Please start the sound server or connect a MIDI device, then start Tindral again.</translation>
    </message>
    <message>
        <source>没有声音输出：找不到 General MIDI 音色库 (SoundFont)，也找不到 MIDI 输出端口。请安装 fluid-soundfont-gm，然后重新启动 Tindral。</source>
        <translation>No sound output: no General MIDI SoundFont was found, and there is no MIDI output port. Please install fluid-soundfont-gm, then start Tindral again.</translation>
    </message>
    <message>
        <source>&#x3000;</source>
        <translation>  </translation>
    </message>
</context>
<context>
    <name>SystemErrorText</name>
    <message>
        <source>没有这个文件或文件夹</source>
        <translation>No such file or folder</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>不允许这样操作</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>文件系统是只读的</source>
        <translation>The file system is read-only</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是文件</source>
        <translation>This is a folder, not a file</translation>
    </message>
    <message>
        <source>路径中有一部分不是文件夹</source>
        <translation>Part of the path is not a folder</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>The file already exists</translation>
    </message>
    <message>
        <source>超出了磁盘配额</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>文件名太长</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <source>符号链接太多（也许链接成了一个圈）</source>
        <translation>Too many symbolic links (perhaps the links form a loop)</translation>
    </message>
    <message>
        <source>输入/输出错误（磁盘或设备读写出错）</source>
        <translation>Input/output error (the disk or device failed to read or write)</translation>
    </message>
    <message>
        <source>打开的文件太多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
</context>
<context>
    <name>TBrowseBtn</name>
    <message>
        <source>浏览乐谱%1</source>
        <translation>Browse score %1</translation>
    </message>
</context>
<context>
    <name>TFmScore</name>
    <message>
        <source>乐谱</source>
        <translation>Score</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>显示或隐藏乐谱文本 (Ctrl+E)</source>
        <translation>Show or hide the score text (Ctrl+E)</translation>
    </message>
    <message>
        <source>跟随</source>
        <translation>Follow</translation>
    </message>
    <message>
        <source>播放时乐谱跟随当前的音符；播放中滚动乐谱就不再跟随，再次播放或点此恢复</source>
        <translation>While playing, the score follows the current notes; scrolling the score while it plays stops following, playing again or a click here brings it back</translation>
    </message>
    <message>
        <source>打印…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>打印乐谱 (Ctrl+P)</source>
        <translation>Print the score (Ctrl+P)</translation>
    </message>
    <message>
        <source>新建乐谱</source>
        <translation>New score</translation>
    </message>
    <message>
        <source>在一个空行里新建 jianpu-ly 乐谱，或经典格式的乐谱</source>
        <translation>Create a jianpu-ly score in an empty row, or a score in the classic format</translation>
    </message>
    <message>
        <source>新建经典乐谱</source>
        <translation>New classic score</translation>
    </message>
    <message>
        <source>转换为 jianpu-ly 文本</source>
        <translation>Convert to jianpu-ly text</translation>
    </message>
    <message>
        <source>把编辑器里的经典格式乐谱改写成 jianpu-ly 文本，播放的音完全相同（可撤销）</source>
        <translation>Rewrite the classic score in the editor as jianpu-ly text; it plays exactly the same notes (can be undone)</translation>
    </message>
    <message>
        <source>正在排版乐谱…</source>
        <translation>Laying out the score…</translation>
    </message>
    <message>
        <source>乐谱太长：这里只显示开头约 %1 MB，播放不受影响。</source>
        <translation>The score is too long: only its first %1 MB or so are shown here; playing is not affected.</translation>
    </message>
    <message>
        <source>正在读取乐谱…</source>
        <translation>Reading the scores…</translation>
    </message>
</context>
<context>
    <name>TMyEdit</name>
    <message>
        <source>乐谱%1</source>
        <translation>Score %1</translation>
    </message>
</context>
<context>
    <name>UntAbout</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>我知道了</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>查看示例</source>
        <translation>Show the example</translation>
    </message>
    <message>
        <source>此程序用来帮你把简谱播放出来。</source>
        <translation>Plays jianpu scores for you.</translation>
    </message>
    <message>
        <source>用法用量：</source>
        <translation>How to use it:</translation>
    </message>
    <message>
        <source>:/text/usage.txt</source>
        <comment>the usage text of this language</comment>
        <translation>:/text/usage.en.txt</translation>
    </message>
    <message>
        <source>简谱示例</source>
        <translation>Numbered notation example</translation>
    </message>
    <message>
        <source>对应的自定义简谱文件格式：</source>
        <translation>The same tune in the score file format:</translation>
    </message>
    <message>
        <source>:/text/example.txt</source>
        <comment>the example of this language</comment>
        <translation>:/text/example.en.txt</translation>
    </message>
</context>
<context>
    <name>UntMain</name>
    <message>
        <source>乐器%1</source>
        <translation>Instrument %1</translation>
    </message>
    <message>
        <source>音量%1</source>
        <translation>Volume %1</translation>
    </message>
    <message>
        <source>正在打开声音输出…</source>
        <translation>Opening the sound output…</translation>
    </message>
    <message>
        <source>没有声音输出</source>
        <translation>No sound output</translation>
    </message>
    <message>
        <source>MIDI 端口 %1</source>
        <translation>MIDI port %1</translation>
    </message>
    <message>
        <source>内置合成器，音色库 %1</source>
        <translation>Built-in synthesizer, SoundFont %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>未放入“%1”：没有空行</source>
        <translation>“%1” was not put in: no empty row</translation>
    </message>
    <message>
        <source>%1：没有空行</source>
        <translation>%1: no empty row</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>新建乐谱</source>
        <translation>New score</translation>
    </message>
    <message>
        <source>所有的行都已有乐谱：请先清空一行，再新建乐谱。</source>
        <translation>Every row holds a score already: clear a row first, then create a new score.</translation>
    </message>
    <message>
        <source>播放/暂停</source>
        <translation>Play/pause</translation>
    </message>
    <message>
        <source>循环播放选段</source>
        <translation>Loop the selection</translation>
    </message>
    <message>
        <source>正在读取乐谱，请等它读完或取消。</source>
        <translation>Reading the scores: wait until they are read, or cancel.</translation>
    </message>
</context>
<context>
    <name>WindowExport</name>
    <message>
        <source>MIDI 文件 (*.mid)</source>
        <translation>MIDI files (*.mid)</translation>
    </message>
    <message>
        <source>WAV 音频 (*.wav);;FLAC 音频 (*.flac);;Ogg Vorbis 音频 (*.ogg);;Opus 音频 (*.opus);;MP3 音频 (*.mp3)</source>
        <translation>WAV audio (*.wav);;FLAC audio (*.flac);;Ogg Vorbis audio (*.ogg);;Opus audio (*.opus);;MP3 audio (*.mp3)</translation>
    </message>
    <message>
        <source>PDF 文档 (*.pdf)</source>
        <translation>PDF documents (*.pdf)</translation>
    </message>
    <message>
        <source>SVG 图片 (*.svg)</source>
        <translation>SVG images (*.svg)</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>MusicXML 乐谱 (*.musicxml)</source>
        <translation>MusicXML scores (*.musicxml)</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
</context>
<context>
    <name>WindowHeading</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>琴键图：点击打开帮助</source>
        <translation>Keyboard picture: click to open the help</translation>
    </message>
    <message>
        <source>打开简谱文件，将尝试播放此文件。最多支持同时播放16个乐谱，其中第10个乐谱为打击乐器专用。</source>
        <translation>Open numbered-notation files to play them. Up to 16 scores play at once; the 10th is for percussion only.</translation>
    </message>
    <message>
        <source>乐谱</source>
        <translation>Score</translation>
    </message>
    <message>
        <source>乐器</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>WindowMenu</name>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>新建乐谱</source>
        <translation>New score</translation>
    </message>
    <message>
        <source>新建经典乐谱</source>
        <translation>New classic score</translation>
    </message>
    <message>
        <source>设置(&amp;S)…</source>
        <translation>&amp;Settings…</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>播放(&amp;P)</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>暂停/继续</source>
        <translation>Pause/continue</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>查看(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>乐谱</source>
        <translation>Score</translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>下次启动 Tindral 时生效</source>
        <translation>Takes effect the next time Tindral starts</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于 Tindral</source>
        <translation>About Tindral</translation>
    </message>
    <message>
        <source>Tindral %1

简谱播放器：把写在文本文件里的简谱用 MIDI 播放出来，最多同时播放 16 个乐谱。</source>
        <translation>Tindral %1

A numbered-notation player: plays numbered musical notation (jianpu) written in text files through MIDI, up to 16 scores at once.</translation>
    </message>
    <message>
        <source>使用手册</source>
        <translation>Manual</translation>
    </message>
</context>
<context>
    <name>WindowPrompts</name>
    <message>
        <source>无法确定是哪个文件：“%1”的名字里有不是 UTF-8 的字节（显示为 �），下面这些文件显示出来都是这个名字：
%2
请给文件改名，或者把文件从文件管理器拖进窗口。</source>
        <translation>Cannot tell which file it is: the name of “%1” holds bytes that are not UTF-8 (shown as �), and these files all show as this name:
%2
Please rename the file, or drag it into the window from the file manager.</translation>
    </message>
</context>
</TS>

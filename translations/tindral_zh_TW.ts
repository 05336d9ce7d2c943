<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="zh_CN">
<context>
    <name>DropPlan</name>
    <message>
        <source>%1 个文件（没有空行）</source>
        <translation>%1 個檔案（沒有空行）</translation>
    </message>
    <message>
        <source>%1 个文件夹</source>
        <translation>%1 個資料夾</translation>
    </message>
    <message>
        <source>%1 个不是文本的文件</source>
        <translation>%1 個不是文字的檔案</translation>
    </message>
    <message>
        <source>%1 个不是可读的普通文件</source>
        <translation>%1 個不是可讀的普通檔案</translation>
    </message>
    <message>
        <source>未放入：%1（%2%3）</source>
        <translation>未放入：%1（%2%3）</translation>
    </message>
    <message>
        <source>、</source>
        <translation>、</translation>
    </message>
    <message>
        <source> 等</source>
        <translation> 等</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>没有空行</source>
        <translation>沒有空行</translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>无法打印：</source>
        <translation>無法列印：</translation>
    </message>
</context>
<context>
    <name>ExportActions</name>
    <message>
        <source>音频</source>
        <translation>音訊</translation>
    </message>
    <message>
        <source>统一响度 (EBU R128)</source>
        <translation>統一響度 (EBU R128)</translation>
    </message>
    <message>
        <source>导入时的发现</source>
        <translation>匯入時的發現</translation>
    </message>
    <message>
        <source>简谱写不下的地方已尽量接近，如下：</source>
        <translation>簡譜寫不下的地方已儘量接近，如下：</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>匯出</translation>
    </message>
    <message>
        <source>导入 MusicXML</source>
        <translation>匯入 MusicXML</translation>
    </message>
    <message>
        <source>MusicXML 乐谱 (*.musicxml *.xml *.mxl)</source>
        <translation>MusicXML 樂譜 (*.musicxml *.xml *.mxl)</translation>
    </message>
    <message>
        <source>把乐谱写入文件夹</source>
        <translation>把樂譜寫入資料夾</translation>
    </message>
    <message>
        <source>导入 MusicXML…</source>
        <translation>匯入 MusicXML…</translation>
    </message>
    <message>
        <source>音频…</source>
        <translation>音訊…</translation>
    </message>
    <message>
        <source>正在导出，请等它写完或取消。</source>
        <translation>正在匯出，請等它寫完或取消。</translation>
    </message>
    <message>
        <source>没有可导出的乐谱：请先为一行选择乐谱文件。</source>
        <translation>沒有可匯出的樂譜：請先為一行選擇樂譜檔案。</translation>
    </message>
    <message>
        <source>不能导出到乐谱文件本身：%1</source>
        <translation>不能匯出到樂譜檔案本身：%1</translation>
    </message>
    <message>
        <source>导出</source>
        <comment>verb of 无法%1 %2</comment>
        <translation>匯出</translation>
    </message>
    <message>
        <source>导出 %1</source>
        <translation>匯出 %1</translation>
    </message>
    <message>
        <source>文件夹“%1”里已有乐谱文件（%2）。替换同名的文件吗？其他文件保留。</source>
        <translation>資料夾「%1」裡已有樂譜檔案（%2）。替換同名的檔案嗎？其他檔案保留。</translation>
    </message>
    <message>
        <source>、</source>
        <translation>、</translation>
    </message>
    <message>
        <source>导入</source>
        <comment>verb of 无法%1 %2</comment>
        <translation>匯入</translation>
    </message>
    <message>
        <source>导入 %1</source>
        <translation>匯入 %1</translation>
    </message>
    <message>
        <source>无法%1 %2：%3</source>
        <translation>無法%1 %2：%3</translation>
    </message>
</context>
<context>
    <name>FileProblemText</name>
    <message>
        <source>文件不存在</source>
        <translation>檔案不存在</translation>
    </message>
    <message>
        <source>不是文件（是文件夹）</source>
        <translation>不是檔案（是資料夾）</translation>
    </message>
    <message>
        <source>不是普通文件（管道/设备）</source>
        <translation>不是普通檔案（管道/裝置）</translation>
    </message>
    <message>
        <source>没有读取权限</source>
        <translation>沒有讀取權限</translation>
    </message>
    <message>
        <source>不是文本文件</source>
        <translation>不是文字檔案</translation>
    </message>
    <message>
        <source>输入/输出错误</source>
        <translation>輸入/輸出錯誤</translation>
    </message>
    <message>
        <source>内存不足，文件太大</source>
        <translation>記憶體不足，檔案太大</translation>
    </message>
    <message>
        <source>读取出错（%1）</source>
        <translation>讀取出錯（%1）</translation>
    </message>
</context>
<context>
    <name>InstrumentFilter</name>
    <message>
        <source>查找乐器</source>
        <translation>尋找樂器</translation>
    </message>
    <message>
        <source>拼音首字母或乐器名</source>
        <translation>拼音首字母或樂器名</translation>
    </message>
    <message>
        <source>输入拼音首字母（如 dtq）或名称中的字（如 提琴）查找乐器；↑ ↓ 选择，回车确定，Esc 取消</source>
        <translation>輸入拼音首字母（如 dtq）或名稱中的字（如 提琴）查詢樂器；↑ ↓ 選擇，Enter 確定，Esc 取消</translation>
    </message>
    <message>
        <source>找到的乐器</source>
        <translation>找到的樂器</translation>
    </message>
</context>
<context>
    <name>InstrumentNames</name>
    <message>
        <source>大钢琴（声学钢琴）</source>
        <translation>大鋼琴（聲學鋼琴）</translation>
    </message>
    <message>
        <source>明亮的钢琴</source>
        <translation>明亮的鋼琴</translation>
    </message>
    <message>
        <source>电钢琴</source>
        <translation>電鋼琴</translation>
    </message>
    <message>
        <source>酒吧钢琴</source>
        <translation>酒吧鋼琴</translation>
    </message>
    <message>
        <source>柔和的电钢琴</source>
        <translation>柔和的電鋼琴</translation>
    </message>
    <message>
        <source>加合唱效果的电钢琴</source>
        <translation>加合唱效果的電鋼琴</translation>
    </message>
    <message>
        <source>羽管键琴</source>
        <translation>羽管鍵琴</translation>
    </message>
    <message>
        <source>科拉维科特琴</source>
        <translation>科拉維科特琴</translation>
    </message>
    <message>
        <source>钢片琴</source>
        <translation>鋼片琴</translation>
    </message>
    <message>
        <source>钟琴</source>
        <translation>鐘琴</translation>
    </message>
    <message>
        <source>八音盒</source>
        <translation>八音盒</translation>
    </message>
    <message>
        <source>颤音琴</source>
        <translation>顫音琴</translation>
    </message>
    <message>
        <source>马林巴</source>
        <translation>馬林巴</translation>
    </message>
    <message>
        <source>木琴</source>
        <translation>木琴</translation>
    </message>
    <message>
        <source>管钟</source>
        <translation>管鐘</translation>
    </message>
    <message>
        <source>大扬琴</source>
        <translation>大揚琴</translation>
    </message>
    <message>
        <source>击杆风琴</source>
        <translation>擊杆風琴</translation>
    </message>
    <message>
        <source>打击式风琴</source>
        <translation>打擊式風琴</translation>
    </message>
    <message>
        <source>摇滚风琴</source>
        <translation>搖滾風琴</translation>
    </message>
    <message>
        <source>教堂风琴</source>
        <translation>教堂風琴</translation>
    </message>
    <message>
        <source>簧管风琴</source>
        <translation>簧管風琴</translation>
    </message>
    <message>
        <source>手风琴</source>
        <translation>手風琴</translation>
    </message>
    <message>
        <source>口琴</source>
        <translation>口琴</translation>
    </message>
    <message>
        <source>探戈手风琴</source>
        <translation>探戈手風琴</translation>
    </message>
    <message>
        <source>尼龙弦吉他</source>
        <translation>尼龍弦吉他</translation>
    </message>
    <message>
        <source>钢弦吉他</source>
        <translation>鋼弦吉他</translation>
    </message>
    <message>
        <source>爵士电吉他</source>
        <translation>爵士電吉他</translation>
    </message>
    <message>
        <source>清音电吉他</source>
        <translation>清音電吉他</translation>
    </message>
    <message>
        <source>闷音电吉他</source>
        <translation>悶音電吉他</translation>
    </message>
    <message>
        <source>加驱动效果的电吉他</source>
        <translation>加驅動效果的電吉他</translation>
    </message>
    <message>
        <source>加失真效果的电吉他</source>
        <translation>加失真效果的電吉他</translation>
    </message>
    <message>
        <source>吉他和音</source>
        <translation>吉他和音</translation>
    </message>
    <message>
        <source>大贝司（声学贝司）</source>
        <translation>大貝司（聲學貝司）</translation>
    </message>
    <message>
        <source>电贝司（指弹）</source>
        <translation>電貝司（指彈）</translation>
    </message>
    <message>
        <source>电贝司（拨片）</source>
        <translation>電貝司（撥片）</translation>
    </message>
    <message>
        <source>无品贝司</source>
        <translation>無品貝司</translation>
    </message>
    <message>
        <source>掌击Bass 1</source>
        <translation>掌擊Bass 1</translation>
    </message>
    <message>
        <source>掌击Bass 2</source>
        <translation>掌擊Bass 2</translation>
    </message>
    <message>
        <source>电子合成Bass 1</source>
        <translation>電子合成Bass 1</translation>
    </message>
    <message>
        <source>电子合成Bass 2</source>
        <translation>電子合成Bass 2</translation>
    </message>
    <message>
        <source>小提琴</source>
        <translation>小提琴</translation>
    </message>
    <message>
        <source>中提琴</source>
        <translation>中提琴</translation>
    </message>
    <message>
        <source>大提琴</source>
        <translation>大提琴</translation>
    </message>
    <message>
        <source>低音大提琴</source>
        <translation>低音大提琴</translation>
    </message>
    <message>
        <source>弦乐群颤音音色</source>
        <translation>絃樂群顫音音色</translation>
    </message>
    <message>
        <source>弦乐群拨弦音色</source>
        <translation>絃樂群撥絃音色</translation>
    </message>
    <message>
        <source>竖琴</source>
        <translation>豎琴</translation>
    </message>
    <message>
        <source>定音鼓</source>
        <translation>定音鼓</translation>
    </message>
    <message>
        <source>弦乐合奏音色1</source>
        <translation>絃樂合奏音色1</translation>
    </message>
    <message>
        <source>弦乐合奏音色2</source>
        <translation>絃樂合奏音色2</translation>
    </message>
    <message>
        <source>合成弦乐合奏音色1</source>
        <translation>合成絃樂合奏音色1</translation>
    </message>
    <message>
        <source>合成弦乐合奏音色2</source>
        <translation>合成絃樂合奏音色2</translation>
    </message>
    <message>
        <source>人声合唱“啊”</source>
        <translation>人聲合唱「啊」</translation>
    </message>
    <message>
        <source>人声“嘟”</source>
        <translation>人聲「嘟」</translation>
    </message>
    <message>
        <source>合成人声</source>
        <translation>合成人聲</translation>
    </message>
    <message>
        <source>管弦乐敲击齐奏</source>
        <translation>管絃樂敲擊齊奏</translation>
    </message>
    <message>
        <source>小号</source>
        <translation>小號</translation>
    </message>
    <message>
        <source>长号</source>
        <translation>長號</translation>
    </message>
    <message>
        <source>大号</source>
        <translation>大號</translation>
    </message>
    <message>
        <source>加弱音器小号</source>
        <translation>加弱音器小號</translation>
    </message>
    <message>
        <source>圆号</source>
        <translation>圓號</translation>
    </message>
    <message>
        <source>铜管组合奏</source>
        <translation>銅管組合奏</translation>
    </message>
    <message>
        <source>合成铜管音色1</source>
        <translation>合成銅管音色1</translation>
    </message>
    <message>
        <source>合成铜管音色2</source>
        <translation>合成銅管音色2</translation>
    </message>
    <message>
        <source>高音萨克斯风</source>
        <translation>高音薩克斯風</translation>
    </message>
    <message>
        <source>次中音萨克斯风</source>
        <translation>次中音薩克斯風</translation>
    </message>
    <message>
        <source>中音萨克斯风</source>
        <translation>中音薩克斯風</translation>
    </message>
    <message>
        <source>低音萨克斯风</source>
        <translation>低音薩克斯風</translation>
    </message>
    <message>
        <source>双簧管</source>
        <translation>雙簧管</translation>
    </message>
    <message>
        <source>英国管</source>
        <translation>英國管</translation>
    </message>
    <message>
        <source>巴松（大管）</source>
        <translation>巴松（大管）</translation>
    </message>
    <message>
        <source>单簧管（黑管）</source>
        <translation>單簧管（黑管）</translation>
    </message>
    <message>
        <source>短笛</source>
        <translation>短笛</translation>
    </message>
    <message>
        <source>长笛</source>
        <translation>長笛</translation>
    </message>
    <message>
        <source>竖笛</source>
        <translation>豎笛</translation>
    </message>
    <message>
        <source>排箫</source>
        <translation>排簫</translation>
    </message>
    <message>
        <source>吹酒瓶口</source>
        <translation>吹酒瓶口</translation>
    </message>
    <message>
        <source>日本尺八</source>
        <translation>日本尺八</translation>
    </message>
    <message>
        <source>口哨声</source>
        <translation>口哨聲</translation>
    </message>
    <message>
        <source>奥卡雷那</source>
        <translation>奧卡雷那</translation>
    </message>
    <message>
        <source>合成主音1（方波）</source>
        <translation>合成主音1（方波）</translation>
    </message>
    <message>
        <source>合成主音2（锯齿波）</source>
        <translation>合成主音2（鋸齒波）</translation>
    </message>
    <message>
        <source>合成主音3</source>
        <translation>合成主音3</translation>
    </message>
    <message>
        <source>合成主音4</source>
        <translation>合成主音4</translation>
    </message>
    <message>
        <source>合成主音5</source>
        <translation>合成主音5</translation>
    </message>
    <message>
        <source>合成主音6（人声）</source>
        <translation>合成主音6（人聲）</translation>
    </message>
    <message>
        <source>合成主音7（平行五度）</source>
        <translation>合成主音7（平行五度）</translation>
    </message>
    <message>
        <source>合成主音8（贝司加主音）</source>
        <translation>合成主音8（貝司加主音）</translation>
    </message>
    <message>
        <source>合成音色1（新世纪）</source>
        <translation>合成音色1（新世紀）</translation>
    </message>
    <message>
        <source>合成音色2 （温暖）</source>
        <translation>合成音色2 （溫暖）</translation>
    </message>
    <message>
        <source>合成音色3</source>
        <translation>合成音色3</translation>
    </message>
    <message>
        <source>合成音色4 （合唱）</source>
        <translation>合成音色4 （合唱）</translation>
    </message>
    <message>
        <source>合成音色5</source>
        <translation>合成音色5</translation>
    </message>
    <message>
        <source>合成音色6 （金属声）</source>
        <translation>合成音色6 （金屬聲）</translation>
    </message>
    <message>
        <source>合成音色7 （光环）</source>
        <translation>合成音色7 （光環）</translation>
    </message>
    <message>
        <source>合成音色8</source>
        <translation>合成音色8</translation>
    </message>
    <message>
        <source>合成效果 1 雨声</source>
        <translation>合成效果 1 雨聲</translation>
    </message>
    <message>
        <source>合成效果 2 音轨</source>
        <translation>合成效果 2 音軌</translation>
    </message>
    <message>
        <source>合成效果 3 水晶</source>
        <translation>合成效果 3 水晶</translation>
    </message>
    <message>
        <source>合成效果 4 大气</source>
        <translation>合成效果 4 大氣</translation>
    </message>
    <message>
        <source>合成效果 5 明亮</source>
        <translation>合成效果 5 明亮</translation>
    </message>
    <message>
        <source>合成效果 6 鬼怪</source>
        <translation>合成效果 6 鬼怪</translation>
    </message>
    <message>
        <source>合成效果 7 回声</source>
        <translation>合成效果 7 回聲</translation>
    </message>
    <message>
        <source>合成效果 8 科幻</source>
        <translation>合成效果 8 科幻</translation>
    </message>
    <message>
        <source>西塔尔（印度）</source>
        <translation>西塔爾（印度）</translation>
    </message>
    <message>
        <source>班卓琴（美洲）</source>
        <translation>班卓琴（美洲）</translation>
    </message>
    <message>
        <source>三昧线（日本）</source>
        <translation>三昧線（日本）</translation>
    </message>
    <message>
        <source>十三弦筝（日本）</source>
        <translation>十三絃箏（日本）</translation>
    </message>
    <message>
        <source>卡林巴</source>
        <translation>卡林巴</translation>
    </message>
    <message>
        <source>风笛</source>
        <translation>風笛</translation>
    </message>
    <message>
        <source>民族提琴</source>
        <translation>民族提琴</translation>
    </message>
    <message>
        <source>山奈</source>
        <translation>山奈</translation>
    </message>
    <message>
        <source>叮当铃</source>
        <translation>叮噹鈴</translation>
    </message>
    <message>
        <source>Agogo</source>
        <translation>Agogo</translation>
    </message>
    <message>
        <source>钢鼓</source>
        <translation>鋼鼓</translation>
    </message>
    <message>
        <source>木鱼</source>
        <translation>木魚</translation>
    </message>
    <message>
        <source>太鼓</source>
        <translation>太鼓</translation>
    </message>
    <message>
        <source>通通鼓</source>
        <translation>通通鼓</translation>
    </message>
    <message>
        <source>合成鼓</source>
        <translation>合成鼓</translation>
    </message>
    <message>
        <source>铜钹</source>
        <translation>銅鈸</translation>
    </message>
    <message>
        <source>吉他换把杂音</source>
        <translation>吉他換把雜音</translation>
    </message>
    <message>
        <source>呼吸声</source>
        <translation>呼吸聲</translation>
    </message>
    <message>
        <source>海浪声</source>
        <translation>海浪聲</translation>
    </message>
    <message>
        <source>鸟鸣</source>
        <translation>鳥鳴</translation>
    </message>
    <message>
        <source>电话铃</source>
        <translation>電話鈴</translation>
    </message>
    <message>
        <source>直升机</source>
        <translation>直升機</translation>
    </message>
    <message>
        <source>鼓掌声</source>
        <translation>鼓掌聲</translation>
    </message>
    <message>
        <source>枪声</source>
        <translation>槍聲</translation>
    </message>
    <message>
        <source>打击乐器</source>
        <translation>打擊樂器</translation>
    </message>
</context>
<context>
    <name>ManualWindow</name>
    <message>
        <source>:/text/manual.html</source>
        <comment>the manual of this language</comment>
        <translation>:/text/manual.zh_TW.html</translation>
    </message>
    <message>
        <source>Tindral 使用手册</source>
        <translation>Tindral 使用手冊</translation>
    </message>
</context>
<context>
    <name>PlayControls</name>
    <message>
        <source>暂停</source>
        <translation>暫停</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>繼續</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>播放进度</source>
        <translation>播放進度</translation>
    </message>
</context>
<context>
    <name>PracticeBar</name>
    <message>
        <source>渐快练习(&amp;J)</source>
        <translation>漸快練習(&amp;J)</translation>
    </message>
    <message>
        <source>渐快练习：在乐谱中选定一段后按 L 循环播放，每播一遍加快一步，从起始速度直到目标速度；开了预备拍则每遍之前都有预备拍 (Alt+J)</source>
        <translation>漸快練習：在樂譜中選定一段後按 L 循環播放，每播一遍加快一步，從起始速度直到目標速度；開了預備拍則每遍之前都有預備拍 (Alt+J)</translation>
    </message>
    <message>
        <source>从(&amp;Q)</source>
        <translation>從(&amp;Q)</translation>
    </message>
    <message>
        <source>渐快练习起始速度</source>
        <translation>漸快練習起始速度</translation>
    </message>
    <message>
        <source>渐快练习第一遍的速度 (Alt+Q)</source>
        <translation>漸快練習第一遍的速度 (Alt+Q)</translation>
    </message>
    <message>
        <source>到(&amp;T)</source>
        <translation>到(&amp;T)</translation>
    </message>
    <message>
        <source>渐快练习目标速度</source>
        <translation>漸快練習目標速度</translation>
    </message>
    <message>
        <source>渐快练习的目标速度：到了以后一直按这个速度循环 (Alt+T)</source>
        <translation>漸快練習的目標速度：到了以後一直按這個速度循環 (Alt+T)</translation>
    </message>
    <message>
        <source>每遍(&amp;B)</source>
        <translation>每遍(&amp;B)</translation>
    </message>
    <message>
        <source>渐快练习每遍加快</source>
        <translation>漸快練習每遍加快</translation>
    </message>
    <message>
        <source>渐快练习每播一遍速度改变多少 (Alt+B)</source>
        <translation>漸快練習每播一遍速度改變多少 (Alt+B)</translation>
    </message>
    <message>
        <source>渐快练习正在播放第几遍，以及这一遍的速度</source>
        <translation>漸快練習正在播放第幾遍，以及這一遍的速度</translation>
    </message>
    <message>
        <source>伴奏音量(&amp;A)</source>
        <translation>伴奏音量(&amp;A)</translation>
    </message>
    <message>
        <source>伴奏音量</source>
        <translation>伴奏音量</translation>
    </message>
    <message>
        <source>伴奏音量：有一行独奏时，其他各行按自己音量的这个百分比轻声伴随 (Alt+A)</source>
        <translation>伴奏音量：有一行獨奏時，其他各行按自己音量的這個百分比輕聲伴隨 (Alt+A)</translation>
    </message>
    <message>
        <source>第 %1 遍 · %2%</source>
        <translation>第 %1 遍 · %2%</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>速度：Ctrl+[ 放慢，Ctrl+] 加快，Ctrl+0 原速</source>
        <translation>速度：Ctrl+[ 放慢，Ctrl+] 加快，Ctrl+0 原速</translation>
    </message>
    <message>
        <source>移调</source>
        <translation>移調</translation>
    </message>
    <message>
        <source> 半音</source>
        <translation> 半音</translation>
    </message>
    <message>
        <source>移调：Ctrl+↑ 升高半音，Ctrl+↓ 降低半音（打击乐器不变）</source>
        <translation>移調：Ctrl+↑ 升高半音，Ctrl+↓ 降低半音（打擊樂器不變）</translation>
    </message>
    <message>
        <source>预备拍</source>
        <translation>預備拍</translation>
    </message>
    <message>
        <source>预备拍：开始前先响一小节的拍子 (Ctrl+Shift+C)</source>
        <translation>預備拍：開始前先響一小節的拍子 (Ctrl+Shift+C)</translation>
    </message>
    <message>
        <source>节拍器</source>
        <translation>節拍器</translation>
    </message>
    <message>
        <source>节拍器：播放时每拍响一声 (Ctrl+Shift+M)</source>
        <translation>節拍器：播放時每拍響一聲 (Ctrl+Shift+M)</translation>
    </message>
    <message>
        <source>拍子音量</source>
        <translation>拍子音量</translation>
    </message>
    <message>
        <source>预备拍和节拍器的音量：Ctrl+Shift+↑ 加大，Ctrl+Shift+↓ 减小</source>
        <translation>預備拍和節拍器的音量：Ctrl+Shift+↑ 加大，Ctrl+Shift+↓ 減小</translation>
    </message>
    <message>
        <source>放慢</source>
        <translation>放慢</translation>
    </message>
    <message>
        <source>加快</source>
        <translation>加快</translation>
    </message>
    <message>
        <source>原速</source>
        <translation>原速</translation>
    </message>
    <message>
        <source>升高半音</source>
        <translation>升高半音</translation>
    </message>
    <message>
        <source>降低半音</source>
        <translation>降低半音</translation>
    </message>
    <message>
        <source>加大拍子音量</source>
        <translation>加大拍子音量</translation>
    </message>
    <message>
        <source>减小拍子音量</source>
        <translation>減小拍子音量</translation>
    </message>
    <message>
        <source>移调</source>
        <comment>accessible name</comment>
        <translation>移調</translation>
    </message>
    <message>
        <source>拍子音量</source>
        <comment>accessible name</comment>
        <translation>拍子音量</translation>
    </message>
</context>
<context>
    <name>PrintActions</name>
    <message>
        <source>打印(&amp;P)…</source>
        <translation>列印(&amp;P)…</translation>
    </message>
    <message>
        <source>打印预览(&amp;V)…</source>
        <translation>列印預覽(&amp;V)…</translation>
    </message>
    <message>
        <source>没有可打印的乐谱：请先为一行选择乐谱文件。</source>
        <translation>沒有可列印的樂譜：請先為一行選擇樂譜檔案。</translation>
    </message>
</context>
<context>
    <name>ReadingBar</name>
    <message>
        <source>正在读取乐谱…</source>
        <translation>正在讀取樂譜…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>停止读取 (Esc)</source>
        <translation>停止讀取 (Esc)</translation>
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
        <translation>簡譜文字（jianpu-ly）</translation>
    </message>
    <message>
        <source>经典格式</source>
        <translation>經典格式</translation>
    </message>
</context>
<context>
    <name>RowStrip</name>
    <message>
        <source>显示乐谱</source>
        <translation>顯示樂譜</translation>
    </message>
    <message>
        <source>█打击乐器专用乐谱</source>
        <translation>█打擊樂器專用樂譜</translation>
    </message>
    <message>
        <source>乐谱%1:</source>
        <translation>樂譜%1:</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>瀏覽...</translation>
    </message>
    <message>
        <source>音量：0 到 %1</source>
        <translation>音量：0 到 %1</translation>
    </message>
    <message>
        <source>独奏</source>
        <translation>獨奏</translation>
    </message>
    <message>
        <source>独奏：突出这一行，其他各行以“伴奏音量”轻声伴随；播放中也立即生效 (Alt+S：有焦点的一行)</source>
        <translation>獨奏：突出這一行，其他各行以「伴奏音量」輕聲伴隨；播放中也立即生效 (Alt+S：有焦點的一行)</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>靜音</translation>
    </message>
    <message>
        <source>静音：这一行不出声，但照常走；取消后从下一个音符起立即响起 (Alt+M：有焦点的一行)</source>
        <translation>靜音：這一行不出聲，但照常走；取消後從下一個音符起立即響起 (Alt+M：有焦點的一行)</translation>
    </message>
    <message>
        <source>独奏本行</source>
        <translation>獨奏本行</translation>
    </message>
    <message>
        <source>静音本行</source>
        <translation>靜音本行</translation>
    </message>
    <message>
        <source>新建乐谱</source>
        <translation>新建樂譜</translation>
    </message>
    <message>
        <source>新建经典乐谱</source>
        <translation>新建經典樂譜</translation>
    </message>
    <message>
        <source>转换为 jianpu-ly 文本</source>
        <translation>轉換為 jianpu-ly 文字</translation>
    </message>
    <message>
        <source>乐谱语言：%1</source>
        <translation>樂譜語言：%1</translation>
    </message>
    <message>
        <source>声部：%1</source>
        <translation>聲部：%1</translation>
    </message>
</context>
<context>
    <name>RowsPrint</name>
    <message>
        <source>无法打印%1：%2</source>
        <translation>無法列印%1：%2</translation>
    </message>
    <message>
        <source>打印预览</source>
        <translation>列印預覽</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>列印</translation>
    </message>
</context>
<context>
    <name>SaveQuestion</name>
    <message>
        <source>保存我的</source>
        <translation>儲存我的</translation>
    </message>
    <message>
        <source>重新载入</source>
        <translation>重新載入</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ScoreEditorPane</name>
    <message>
        <source>乐谱</source>
        <translation>樂譜</translation>
    </message>
    <message>
        <source>保存乐谱</source>
        <translation>儲存樂譜</translation>
    </message>
    <message>
        <source>文件已被其他程序修改。</source>
        <translation>檔案已被其他程式修改。</translation>
    </message>
    <message>
        <source>重新载入</source>
        <translation>重新載入</translation>
    </message>
    <message>
        <source>保留我的修改</source>
        <translation>保留我的修改</translation>
    </message>
    <message>
        <source>文件已删除</source>
        <translation>檔案已刪除</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>不是普通檔案</translation>
    </message>
    <message>
        <source>这个乐谱文件太长（%1 MB），不能在这里编辑：请用文本编辑器修改它，保存后这里会自动读入。编辑器最多打开 %2 MB 的乐谱。</source>
        <translation>這個樂譜檔案太長（%1 MB），不能在這裡編輯：請用文字編輯器修改它，儲存後這裡會自動讀入。編輯器最多開啟 %2 MB 的樂譜。</translation>
    </message>
    <message>
        <source>乐谱%1: %2%3%4</source>
        <translation>樂譜%1: %2%3%4</translation>
    </message>
    <message>
        <source>未命名</source>
        <translation>未命名</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation>（%1）</translation>
    </message>
    <message>
        <source>第 %1 行第 %2 列：%3</source>
        <translation>第 %1 行第 %2 列：%3</translation>
    </message>
    <message>
        <source>jianpu-ly 乐谱 (*.jly);;所有文件 (*)</source>
        <translation>jianpu-ly 樂譜 (*.jly);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>乐谱 (*.txt);;所有文件 (*)</source>
        <translation>樂譜 (*.txt);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>乐谱%1已经是 jianpu-ly 文本，不需要转换。</source>
        <translation>樂譜%1已經是 jianpu-ly 文字，不需要轉換。</translation>
    </message>
    <message>
        <source>无法保存：无法确定“%1”是哪个文件，下面这些文件的名字里有不是 UTF-8 的字节，显示出来都是这个名字：
%2
请换一个名字。</source>
        <translation>無法儲存：無法確定「%1」是哪個檔案，下面這些檔案的名字裡有不是 UTF-8 的位元組，顯示出來都是這個名字：
%2
請換一個名字。</translation>
    </message>
    <message>
        <source>乐谱“%1”在读入后已被其他程序（或另一个窗口）修改。保存会覆盖那些修改。
保存我的：用这里的文字覆盖文件；重新载入：放弃这里的修改，读入文件现在的内容。</source>
        <translation>樂譜「%1」在讀入後已被其他程式（或另一個視窗）修改。儲存會覆蓋那些修改。
儲存我的：用這裡的文字覆蓋檔案；重新載入：放棄這裡的修改，讀入檔案現在的內容。</translation>
    </message>
    <message>
        <source>用 GBK 保存后，这个文件会被当作 UTF-8 读出，文字会变。</source>
        <translation>用 GBK 儲存後，這個檔案會被當作 UTF-8 讀出，文字會變。</translation>
    </message>
    <message>
        <source>有 %1 个字符无法用 GBK 保存（第一个在第 %2 行第 %3 列：%4）。</source>
        <translation>有 %1 個字元無法用 GBK 儲存（第一個在第 %2 行第 %3 列：%4）。</translation>
    </message>
    <message>
        <source>改用 UTF-8 保存吗？</source>
        <translation>改用 UTF-8 儲存嗎？</translation>
    </message>
    <message>
        <source>文件中有编辑器无法原样保留的字节（如混用的换行或 GBK 中无字的字节），保存会改变它们。仍要保存吗？</source>
        <translation>檔案中有編輯器無法原樣保留的位元組（如混用的換行或 GBK 中無字的位元組），儲存會改變它們。仍要儲存嗎？</translation>
    </message>
    <message>
        <source>无法保存：</source>
        <translation>無法儲存：</translation>
    </message>
    <message>
        <source>乐谱%1“%2”</source>
        <translation>樂譜%1「%2」</translation>
    </message>
    <message>
        <source>、</source>
        <translation>、</translation>
    </message>
    <message>
        <source>有未保存的修改。要保存吗？</source>
        <translation>有未儲存的修改。要儲存嗎？</translation>
    </message>
</context>
<context>
    <name>ScoreViewLink</name>
    <message>
        <source>保存乐谱</source>
        <translation>儲存樂譜</translation>
    </message>
</context>
<context>
    <name>SongActions</name>
    <message>
        <source>Tindral 曲目 (*.tindral)</source>
        <translation>Tindral 曲目 (*.tindral)</translation>
    </message>
    <message>
        <source>保存曲目</source>
        <translation>儲存曲目</translation>
    </message>
    <message>
        <source>打开曲目</source>
        <translation>開啟曲目</translation>
    </message>
    <message>
        <source>新建曲目</source>
        <translation>新建曲目</translation>
    </message>
    <message>
        <source>打开曲目…</source>
        <translation>開啟曲目…</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>另存為…</translation>
    </message>
    <message>
        <source>最近的曲目</source>
        <translation>最近的曲目</translation>
    </message>
    <message>
        <source>无法打开曲目：
</source>
        <translation>無法開啟曲目：
</translation>
    </message>
    <message>
        <source>曲目里有本程序不认识的内容，已原样保留，保存时写回：
</source>
        <translation>曲目裡有本程式不認識的內容，已原樣保留，儲存時寫回：
</translation>
    </message>
    <message>
        <source>曲目“%1”在打开后已被其他程序（或另一个窗口）修改。保存会覆盖那些修改。
保存我的：用这里的各行覆盖文件；重新载入：放弃这里的修改，打开文件现在的内容。</source>
        <translation>曲目「%1」在開啟後已被其他程式（或另一個視窗）修改。儲存會覆蓋那些修改。
儲存我的：用這裡的各行覆蓋檔案；重新載入：放棄這裡的修改，開啟檔案現在的內容。</translation>
    </message>
    <message>
        <source>曲目没有保存：
</source>
        <translation>曲目沒有儲存：
</translation>
    </message>
    <message>
        <source>各行的乐谱、乐器和音量还没有保存为曲目。要保存吗？</source>
        <translation>各行的樂譜、樂器和音量還沒有儲存為曲目。要儲存嗎？</translation>
    </message>
    <message>
        <source>曲目“%1”有未保存的修改。要保存吗？</source>
        <translation>曲目「%1」有未儲存的修改。要儲存嗎？</translation>
    </message>
    <message>
        <source>曲目文件已不存在，已从“最近的曲目”中移除：
</source>
        <translation>曲目檔案已不存在，已從「最近的曲目」中移除：
</translation>
    </message>
</context>
<context>
    <name>SoundDialog</name>
    <message>
        <source>设置</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>选择音色库</source>
        <translation>選擇音色庫</translation>
    </message>
    <message>
        <source>SoundFont 音色库 (*.sf2 *.sf3);;所有文件 (*)</source>
        <translation>SoundFont 音色庫 (*.sf2 *.sf3);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>音色库</source>
        <translation>音色庫</translation>
    </message>
    <message>
        <source>默认（没有找到 General MIDI 音色库）</source>
        <translation>預設（沒有找到 General MIDI 音色庫）</translation>
    </message>
    <message>
        <source>默认：%1</source>
        <translation>預設：%1</translation>
    </message>
    <message>
        <source>浏览(&amp;B)…</source>
        <translation>瀏覽(&amp;B)…</translation>
    </message>
    <message>
        <source>默认(&amp;D)</source>
        <translation>預設(&amp;D)</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>輸出</translation>
    </message>
    <message>
        <source>内置合成器 (FluidSynth)</source>
        <translation>內建合成器 (FluidSynth)</translation>
    </message>
    <message>
        <source>MIDI 端口 %1</source>
        <translation>MIDI 埠 %1</translation>
    </message>
    <message>
        <source>MIDI 端口 %1（现在找不到）</source>
        <translation>MIDI 埠 %1（現在找不到）</translation>
    </message>
    <message>
        <source>延迟</source>
        <translation>延遲</translation>
    </message>
    <message>
        <source> 毫秒</source>
        <translation> 毫秒</translation>
    </message>
    <message>
        <source>内置合成器的音频缓冲：越短，按下播放后越快听到声音；声音断断续续时请调长（默认 %1 毫秒）。</source>
        <translation>內建合成器的音訊緩衝：越短，按下播放後越快聽到聲音；聲音斷斷續續時請調長（預設 %1 毫秒）。</translation>
    </message>
    <message>
        <source>音色库(&amp;S)：</source>
        <translation>音色庫(&amp;S)：</translation>
    </message>
    <message>
        <source>输出(&amp;O)：</source>
        <translation>輸出(&amp;O)：</translation>
    </message>
    <message>
        <source>延迟(&amp;L)：</source>
        <translation>延遲(&amp;L)：</translation>
    </message>
    <message>
        <source>正在使用：</source>
        <translation>正在使用：</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>无法读取音色库 %1：这是一个文件夹。</source>
        <translation>無法讀取音色庫 %1：這是一個資料夾。</translation>
    </message>
    <message>
        <source>无法读取音色库 %1：%2。</source>
        <translation>無法讀取音色庫 %1：%2。</translation>
    </message>
    <message>
        <source>%1 不是 SoundFont 音色库（.sf2 或 .sf3 文件）。</source>
        <translation>%1 不是 SoundFont 音色庫（.sf2 或 .sf3 檔案）。</translation>
    </message>
</context>
<context>
    <name>SoundSettings</name>
    <message>
        <source>“%1”（%2）</source>
        <translation>「%1」（%2）</translation>
    </message>
    <message>
        <source>声音输出：MIDI 端口 %1</source>
        <translation>聲音輸出：MIDI 埠 %1</translation>
    </message>
    <message>
        <source>。</source>
        <translation>。</translation>
    </message>
    <message>
        <source>内置合成器无法发声，</source>
        <translation>內建合成器無法發聲，</translation>
    </message>
    <message>
        <source>无法打开所选的 MIDI 端口 %1，</source>
        <translation>無法開啟所選的 MIDI 埠 %1，</translation>
    </message>
    <message>
        <source>无法打开所选的 MIDI 端口 %1：改用内置合成器。请在“设置”中另选输出。</source>
        <translation>無法開啟所選的 MIDI 埠 %1：改用內建合成器。請在「設定」中另選輸出。</translation>
    </message>
    <message>
        <source>无法载入所选的音色库 %1：改用 %2。</source>
        <translation>無法載入所選的音色庫 %1：改用 %2。</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>没有声音输出：找不到声音服务器 (PulseAudio)。请启动声音服务器，Tindral 会自动重新连接。</source>
        <translation>沒有聲音輸出：找不到聲音伺服器 (PulseAudio)。請啟動聲音伺服器，Tindral 會自動重新連線。</translation>
    </message>
    <message>
        <source>没有声音输出：声音服务器 (PulseAudio) 已断开，正在重新连接。请检查声音服务器是否在运行。</source>
        <translation>沒有聲音輸出：聲音伺服器 (PulseAudio) 已斷開，正在重新連線。請檢查聲音伺服器是否在執行。</translation>
    </message>
    <message>
        <source>没有声音输出：内置合成器无法发声，也找不到 MIDI 输出端口。请启动声音服务器或连接 MIDI 设备，然后重新启动 Tindral。</source>
        <translation>沒有聲音輸出：內建合成器無法發聲，也找不到 MIDI 輸出埠。請啟動聲音伺服器或連線 MIDI 裝置，然後重新啟動 Tindral。</translation>
    </message>
    <message>
        <source>没有声音输出：找不到 General MIDI 音色库 (SoundFont)，也找不到 MIDI 输出端口。请安装 fluid-soundfont-gm，然后重新启动 Tindral。</source>
        <translation>沒有聲音輸出：找不到 General MIDI 音色庫 (SoundFont)，也找不到 MIDI 輸出埠。請安裝 fluid-soundfont-gm，然後重新啟動 Tindral。</translation>
    </message>
    <message>
        <source>&#x3000;</source>
        <translation>&#x3000;</translation>
    </message>
</context>
<context>
    <name>SystemErrorText</name>
    <message>
        <source>没有这个文件或文件夹</source>
        <translation>沒有這個檔案或資料夾</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>沒有權限</translation>
    </message>
    <message>
        <source>不允许这样操作</source>
        <translation>不允許這樣操作</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>磁碟已滿</translation>
    </message>
    <message>
        <source>文件系统是只读的</source>
        <translation>檔案系統是唯讀的</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是文件</source>
        <translation>這是一個資料夾，不是檔案</translation>
    </message>
    <message>
        <source>路径中有一部分不是文件夹</source>
        <translation>路徑中有一部分不是資料夾</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>檔案已存在</translation>
    </message>
    <message>
        <source>超出了磁盘配额</source>
        <translation>超出了磁碟配額</translation>
    </message>
    <message>
        <source>文件名太长</source>
        <translation>檔名太長</translation>
    </message>
    <message>
        <source>符号链接太多（也许链接成了一个圈）</source>
        <translation>符號連結太多（也許連結成了一個圈）</translation>
    </message>
    <message>
        <source>输入/输出错误（磁盘或设备读写出错）</source>
        <translation>輸入/輸出錯誤（磁碟或裝置讀寫出錯）</translation>
    </message>
    <message>
        <source>打开的文件太多</source>
        <translation>開啟的檔案太多</translation>
    </message>
    <message>
        <source>：</source>
        <translation>：</translation>
    </message>
</context>
<context>
    <name>TBrowseBtn</name>
    <message>
        <source>浏览乐谱%1</source>
        <translation>瀏覽樂譜%1</translation>
    </message>
</context>
<context>
    <name>TFmScore</name>
    <message>
        <source>乐谱</source>
        <translation>樂譜</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>編輯</translation>
    </message>
    <message>
        <source>显示或隐藏乐谱文本 (Ctrl+E)</source>
        <translation>顯示或隱藏樂譜文字 (Ctrl+E)</translation>
    </message>
    <message>
        <source>跟随</source>
        <translation>跟隨</translation>
    </message>
    <message>
        <source>播放时乐谱跟随当前的音符；播放中滚动乐谱就不再跟随，再次播放或点此恢复</source>
        <translation>播放時樂譜跟隨當前的音符；播放中滾動樂譜就不再跟隨，再次播放或點此恢復</translation>
    </message>
    <message>
        <source>打印…</source>
        <translation>列印…</translation>
    </message>
    <message>
        <source>打印乐谱 (Ctrl+P)</source>
        <translation>列印樂譜 (Ctrl+P)</translation>
    </message>
    <message>
        <source>新建乐谱</source>
        <translation>新建樂譜</translation>
    </message>
    <message>
        <source>在一个空行里新建 jianpu-ly 乐谱，或经典格式的乐谱</source>
        <translation>在一個空行裡新建 jianpu-ly 樂譜，或經典格式的樂譜</translation>
    </message>
    <message>
        <source>新建经典乐谱</source>
        <translation>新建經典樂譜</translation>
    </message>
    <message>
        <source>转换为 jianpu-ly 文本</source>
        <translation>轉換為 jianpu-ly 文字</translation>
    </message>
    <message>
        <source>把编辑器里的经典格式乐谱改写成 jianpu-ly 文本，播放的音完全相同（可撤销）</source>
        <translation>把編輯器裡的經典格式樂譜改寫成 jianpu-ly 文字，播放的音完全相同（可撤銷）</translation>
    </message>
    <message>
        <source>正在排版乐谱…</source>
        <translation>正在排版樂譜…</translation>
    </message>
    <message>
        <source>乐谱太长：这里只显示开头约 %1 MB，播放不受影响。</source>
        <translation>樂譜太長：這裡只顯示開頭約 %1 MB，播放不受影響。</translation>
    </message>
    <message>
        <source>正在读取乐谱…</source>
        <translation>正在讀取樂譜…</translation>
    </message>
</context>
<context>
    <name>TMyEdit</name>
    <message>
        <source>乐谱%1</source>
        <translation>樂譜%1</translation>
    </message>
</context>
<context>
    <name>UntAbout</name>
    <message>
        <source>帮助</source>
        <translation>說明</translation>
    </message>
    <message>
        <source>我知道了</source>
        <translation>我知道了</translation>
    </message>
    <message>
        <source>查看示例</source>
        <translation>查看範例</translation>
    </message>
    <message>
        <source>此程序用来帮你把简谱播放出来。</source>
        <translation>此程式用來幫你把簡譜播放出來。</translation>
    </message>
    <message>
        <source>用法用量：</source>
        <translation>用法用量：</translation>
    </message>
    <message>
        <source>:/text/usage.txt</source>
        <comment>the usage text of this language</comment>
        <translation>:/text/usage.zh_TW.txt</translation>
    </message>
    <message>
        <source>简谱示例</source>
        <translation>簡譜示例</translation>
    </message>
    <message>
        <source>对应的自定义简谱文件格式：</source>
        <translation>對應的自訂簡譜檔案格式：</translation>
    </message>
    <message>
        <source>:/text/example.txt</source>
        <comment>the example of this language</comment>
        <translation>:/text/example.zh_TW.txt</translation>
    </message>
</context>
<context>
    <name>UntMain</name>
    <message>
        <source>乐器%1</source>
        <translation>樂器%1</translation>
    </message>
    <message>
        <source>音量%1</source>
        <translation>音量%1</translation>
    </message>
    <message>
        <source>正在打开声音输出…</source>
        <translation>正在開啟聲音輸出…</translation>
    </message>
    <message>
        <source>没有声音输出</source>
        <translation>沒有聲音輸出</translation>
    </message>
    <message>
        <source>MIDI 端口 %1</source>
        <translation>MIDI 埠 %1</translation>
    </message>
    <message>
        <source>内置合成器，音色库 %1</source>
        <translation>內建合成器，音色庫 %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>；</translation>
    </message>
    <message>
        <source>未放入“%1”：没有空行</source>
        <translation>未放入「%1」：沒有空行</translation>
    </message>
    <message>
        <source>%1：没有空行</source>
        <translation>%1：沒有空行</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>新建乐谱</source>
        <translation>新建樂譜</translation>
    </message>
    <message>
        <source>所有的行都已有乐谱：请先清空一行，再新建乐谱。</source>
        <translation>所有的行都已有樂譜：請先清空一行，再新建樂譜。</translation>
    </message>
    <message>
        <source>播放/暂停</source>
        <translation>播放/暫停</translation>
    </message>
    <message>
        <source>循环播放选段</source>
        <translation>循環播放選段</translation>
    </message>
    <message>
        <source>正在读取乐谱，请等它读完或取消。</source>
        <translation>正在讀取樂譜，請等它讀完或取消。</translation>
    </message>
</context>
<context>
    <name>WindowExport</name>
    <message>
        <source>MIDI 文件 (*.mid)</source>
        <translation>MIDI 檔案 (*.mid)</translation>
    </message>
    <message>
        <source>WAV 音频 (*.wav);;FLAC 音频 (*.flac);;Ogg Vorbis 音频 (*.ogg);;Opus 音频 (*.opus);;MP3 音频 (*.mp3)</source>
        <translation>WAV 音訊 (*.wav);;FLAC 音訊 (*.flac);;Ogg Vorbis 音訊 (*.ogg);;Opus 音訊 (*.opus);;MP3 音訊 (*.mp3)</translation>
    </message>
    <message>
        <source>PDF 文档 (*.pdf)</source>
        <translation>PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <source>SVG 图片 (*.svg)</source>
        <translation>SVG 圖片 (*.svg)</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG 圖片 (*.png)</translation>
    </message>
    <message>
        <source>MusicXML 乐谱 (*.musicxml)</source>
        <translation>MusicXML 樂譜 (*.musicxml)</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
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
        <translation>說明</translation>
    </message>
    <message>
        <source>琴键图：点击打开帮助</source>
        <translation>琴鍵圖：點一下開啟說明</translation>
    </message>
    <message>
        <source>打开简谱文件，将尝试播放此文件。最多支持同时播放16个乐谱，其中第10个乐谱为打击乐器专用。</source>
        <translation>開啟簡譜檔案，將嘗試播放此檔案。最多支援同時播放16個樂譜，其中第10個樂譜為打擊樂器專用。</translation>
    </message>
    <message>
        <source>乐谱</source>
        <translation>樂譜</translation>
    </message>
    <message>
        <source>乐器</source>
        <translation>樂器</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>音量</translation>
    </message>
</context>
<context>
    <name>WindowMenu</name>
    <message>
        <source>文件(&amp;F)</source>
        <translation>檔案(&amp;F)</translation>
    </message>
    <message>
        <source>新建乐谱</source>
        <translation>新建樂譜</translation>
    </message>
    <message>
        <source>新建经典乐谱</source>
        <translation>新建經典樂譜</translation>
    </message>
    <message>
        <source>设置(&amp;S)…</source>
        <translation>設定(&amp;S)…</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>播放(&amp;P)</source>
        <translation>播放(&amp;P)</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>暂停/继续</source>
        <translation>暫停/繼續</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>查看(&amp;V)</source>
        <translation>檢視(&amp;V)</translation>
    </message>
    <message>
        <source>乐谱</source>
        <translation>樂譜</translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation>語言(&amp;L)</translation>
    </message>
    <message>
        <source>下次启动 Tindral 时生效</source>
        <translation>下次啟動 Tindral 時生效</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>說明(&amp;H)</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>說明</translation>
    </message>
    <message>
        <source>关于 Tindral</source>
        <translation>關於 Tindral</translation>
    </message>
    <message>
        <source>Tindral %1

简谱播放器：把写在文本文件里的简谱用 MIDI 播放出来，最多同时播放 16 个乐谱。</source>
        <translation>Tindral %1

簡譜播放器：把寫在文字檔案裡的簡譜用 MIDI 播放出來，最多同時播放 16 個樂譜。</translation>
    </message>
    <message>
        <source>使用手册</source>
        <translation>使用手冊</translation>
    </message>
</context>
<context>
    <name>WindowPrompts</name>
    <message>
        <source>无法确定是哪个文件：“%1”的名字里有不是 UTF-8 的字节（显示为 �），下面这些文件显示出来都是这个名字：
%2
请给文件改名，或者把文件从文件管理器拖进窗口。</source>
        <translation>無法確定是哪個檔案：「%1」的名字裡有不是 UTF-8 的位元組（顯示為 �），下面這些檔案顯示出來都是這個名字：
%2
請給檔案改名，或者把檔案從檔案管理器拖進視窗。</translation>
    </message>
</context>
</TS>

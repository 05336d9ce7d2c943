#include "InstrumentNames.h"

#include "PlayRules.h"

namespace {

struct NamedProgram {
  const char* name;
  // The first letter of each Chinese character's pinyin, in order (no letter for any other character): what a user
  // types to find the name ("dtq" for 大提琴). Written by hand; a test checks that there is one
  // letter for each character.
  const char* initials;
};

// General MIDI programs 0-127, in program order: the item index is the program number.
constexpr std::array<NamedProgram, 128> kPrograms = {{
    {"大钢琴（声学钢琴）", "dgqsxgq"},  // 0
    {"明亮的钢琴", "mldgq"},  // 1
    {"电钢琴", "dgq"},  // 2
    {"酒吧钢琴", "jbgq"},  // 3
    {"柔和的电钢琴", "rhddgq"},  // 4
    {"加合唱效果的电钢琴", "jhcxgddgq"},  // 5
    {"羽管键琴", "ygjq"},  // 6
    {"科拉维科特琴", "klwktq"},  // 7
    {"钢片琴", "gpq"},  // 8
    {"钟琴", "zq"},  // 9
    {"八音盒", "byh"},  // 10
    {"颤音琴", "cyq"},  // 11
    {"马林巴", "mlb"},  // 12
    {"木琴", "mq"},  // 13
    {"管钟", "gz"},  // 14
    {"大扬琴", "dyq"},  // 15
    {"击杆风琴", "jgfq"},  // 16
    {"打击式风琴", "djsfq"},  // 17
    {"摇滚风琴", "ygfq"},  // 18
    {"教堂风琴", "jtfq"},  // 19
    {"簧管风琴", "hgfq"},  // 20
    {"手风琴", "sfq"},  // 21
    {"口琴", "kq"},  // 22
    {"探戈手风琴", "tgsfq"},  // 23
    {"尼龙弦吉他", "nlxjt"},  // 24
    {"钢弦吉他", "gxjt"},  // 25
    {"爵士电吉他", "jsdjt"},  // 26
    {"清音电吉他", "qydjt"},  // 27
    {"闷音电吉他", "mydjt"},  // 28
    {"加驱动效果的电吉他", "jqdxgddjt"},  // 29
    {"加失真效果的电吉他", "jszxgddjt"},  // 30
    {"吉他和音", "jthy"},  // 31
    {"大贝司（声学贝司）", "dbssxbs"},  // 32
    {"电贝司（指弹）", "dbszt"},  // 33
    {"电贝司（拨片）", "dbsbp"},  // 34
    {"无品贝司", "wpbs"},  // 35
    {"掌击Bass 1", "zj"},  // 36
    {"掌击Bass 2", "zj"},  // 37
    {"电子合成Bass 1", "dzhc"},  // 38
    {"电子合成Bass 2", "dzhc"},  // 39
    {"小提琴", "xtq"},  // 40
    {"中提琴", "ztq"},  // 41
    {"大提琴", "dtq"},  // 42
    {"低音大提琴", "dydtq"},  // 43
    {"弦乐群颤音音色", "xyqcyys"},  // 44
    {"弦乐群拨弦音色", "xyqbxys"},  // 45
    {"竖琴", "sq"},  // 46
    {"定音鼓", "dyg"},  // 47
    {"弦乐合奏音色1", "xyhzys"},  // 48
    {"弦乐合奏音色2", "xyhzys"},  // 49
    {"合成弦乐合奏音色1", "hcxyhzys"},  // 50
    {"合成弦乐合奏音色2", "hcxyhzys"},  // 51
    {"人声合唱“啊”", "rshca"},  // 52
    {"人声“嘟”", "rsd"},  // 53
    {"合成人声", "hcrs"},  // 54
    {"管弦乐敲击齐奏", "gxyqjqz"},  // 55
    {"小号", "xh"},  // 56
    {"长号", "ch"},  // 57
    {"大号", "dh"},  // 58
    {"加弱音器小号", "jryqxh"},  // 59
    {"圆号", "yh"},  // 60
    {"铜管组合奏", "tgzhz"},  // 61
    {"合成铜管音色1", "hctgys"},  // 62
    {"合成铜管音色2", "hctgys"},  // 63
    {"高音萨克斯风", "gysksf"},  // 64
    {"次中音萨克斯风", "czysksf"},  // 65
    {"中音萨克斯风", "zysksf"},  // 66
    {"低音萨克斯风", "dysksf"},  // 67
    {"双簧管", "shg"},  // 68
    {"英国管", "ygg"},  // 69
    {"巴松（大管）", "bsdg"},  // 70
    {"单簧管（黑管）", "dhghg"},  // 71
    {"短笛", "dd"},  // 72
    {"长笛", "cd"},  // 73
    {"竖笛", "sd"},  // 74
    {"排箫", "px"},  // 75
    {"吹酒瓶口", "cjpk"},  // 76
    {"日本尺八", "rbcb"},  // 77
    {"口哨声", "kss"},  // 78
    {"奥卡雷那", "akln"},  // 79
    {"合成主音1（方波）", "hczyfb"},  // 80
    {"合成主音2（锯齿波）", "hczyjcb"},  // 81
    {"合成主音3", "hczy"},  // 82
    {"合成主音4", "hczy"},  // 83
    {"合成主音5", "hczy"},  // 84
    {"合成主音6（人声）", "hczyrs"},  // 85
    {"合成主音7（平行五度）", "hczypxwd"},  // 86
    {"合成主音8（贝司加主音）", "hczybsjzy"},  // 87
    {"合成音色1（新世纪）", "hcysxsj"},  // 88
    {"合成音色2 （温暖）", "hcyswn"},  // 89
    {"合成音色3", "hcys"},  // 90
    {"合成音色4 （合唱）", "hcyshc"},  // 91
    {"合成音色5", "hcys"},  // 92
    {"合成音色6 （金属声）", "hcysjss"},  // 93
    {"合成音色7 （光环）", "hcysgh"},  // 94
    {"合成音色8", "hcys"},  // 95
    {"合成效果 1 雨声", "hcxgys"},  // 96
    {"合成效果 2 音轨", "hcxgyg"},  // 97
    {"合成效果 3 水晶", "hcxgsj"},  // 98
    {"合成效果 4 大气", "hcxgdq"},  // 99
    {"合成效果 5 明亮", "hcxgml"},  // 100
    {"合成效果 6 鬼怪", "hcxggg"},  // 101
    {"合成效果 7 回声", "hcxghs"},  // 102
    {"合成效果 8 科幻", "hcxgkh"},  // 103
    {"西塔尔（印度）", "xteyd"},  // 104
    {"班卓琴（美洲）", "bzqmz"},  // 105
    {"三昧线（日本）", "smxrb"},  // 106
    {"十三弦筝（日本）", "ssxzrb"},  // 107
    {"卡林巴", "klb"},  // 108
    {"风笛", "fd"},  // 109
    {"民族提琴", "mztq"},  // 110
    {"山奈", "sn"},  // 111
    {"叮当铃", "ddl"},  // 112
    {"Agogo", ""},  // 113
    {"钢鼓", "gg"},  // 114
    {"木鱼", "my"},  // 115
    {"太鼓", "tg"},  // 116
    {"通通鼓", "ttg"},  // 117
    {"合成鼓", "hcg"},  // 118
    {"铜钹", "tb"},  // 119
    {"吉他换把杂音", "jthbzy"},  // 120
    {"呼吸声", "hxs"},  // 121
    {"海浪声", "hls"},  // 122
    {"鸟鸣", "nm"},  // 123
    {"电话铃", "dhl"},  // 124
    {"直升机", "zsj"},  // 125
    {"鼓掌声", "gzs"},  // 126
    {"枪声", "qs"},  // 127
}};

template <const char* NamedProgram::*field>
constexpr std::array<const char*, 128> Column() {
  std::array<const char*, 128> column{};
  for (std::size_t i = 0; i < column.size(); ++i) column[i] = kPrograms[i].*field;
  return column;
}

}  // namespace

constinit const std::array<const char*, 128> InstrumentNames = Column<&NamedProgram::name>();
constinit const std::array<const char*, 128> InstrumentInitials = Column<&NamedProgram::initials>();

namespace tindral {

const char* RowInstrumentName(int row, int program) {
  if (row == kPercussionRow) return "打击乐器";
  return InstrumentNames[ProgramForRow(row, program)];
}

}  // namespace tindral

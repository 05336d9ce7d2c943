/*
 * Keeps one table of the 128 General MIDI programs, pairing each Chinese display name with its
 * pinyin search letters, and splits it at compile time into the two arrays that the rest of the
 * program indexes by program number. Column does the split, once for each field, so the name and
 * the letters at one index come from the same table row. RowInstrumentName sits on top of the
 * names: it answers for the percussion row itself and sends every other row through ProgramForRow
 * to the name array. Everything handed out points to string literals, so callers free nothing and
 * may keep the pointers.
 */
#include "InstrumentNames.h"

#include "PlayRules.h"

namespace {

// Marks the names for the window's translations (lupdate reads it): they stay as written here.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

// The table's rows fill these two fields by position. Both have the same type, so swapping their
// order still compiles but puts the letters into InstrumentNames and the names into
// InstrumentInitials. A field added for another column of text can be pulled out by Column in the
// same way.
struct NamedProgram {
  // Untranslated source text in UTF-8. It is also the key under which a translation is found, in
  // the context "InstrumentNames", so rewording a name here detaches it from its existing
  // translations until those are updated too.
  const char* name;
  // The first letter of each Chinese character's pinyin, in order (no letter for any other character): what a user
  // types to find the name ("dtq" for 大提琴). Written by hand; a test checks that there is one
  // letter for each character.
  const char* initials;
};

// General MIDI programs 0-127, in program order: the item index is the program number.
constexpr std::array<NamedProgram, 128> kPrograms = {{
    {QT_TRANSLATE_NOOP("InstrumentNames", "大钢琴（声学钢琴）"), "dgqsxgq"},  // 0
    {QT_TRANSLATE_NOOP("InstrumentNames", "明亮的钢琴"), "mldgq"},  // 1
    {QT_TRANSLATE_NOOP("InstrumentNames", "电钢琴"), "dgq"},  // 2
    {QT_TRANSLATE_NOOP("InstrumentNames", "酒吧钢琴"), "jbgq"},  // 3
    {QT_TRANSLATE_NOOP("InstrumentNames", "柔和的电钢琴"), "rhddgq"},  // 4
    {QT_TRANSLATE_NOOP("InstrumentNames", "加合唱效果的电钢琴"), "jhcxgddgq"},  // 5
    {QT_TRANSLATE_NOOP("InstrumentNames", "羽管键琴"), "ygjq"},  // 6
    {QT_TRANSLATE_NOOP("InstrumentNames", "科拉维科特琴"), "klwktq"},  // 7
    {QT_TRANSLATE_NOOP("InstrumentNames", "钢片琴"), "gpq"},  // 8
    {QT_TRANSLATE_NOOP("InstrumentNames", "钟琴"), "zq"},  // 9
    {QT_TRANSLATE_NOOP("InstrumentNames", "八音盒"), "byh"},  // 10
    {QT_TRANSLATE_NOOP("InstrumentNames", "颤音琴"), "cyq"},  // 11
    {QT_TRANSLATE_NOOP("InstrumentNames", "马林巴"), "mlb"},  // 12
    {QT_TRANSLATE_NOOP("InstrumentNames", "木琴"), "mq"},  // 13
    {QT_TRANSLATE_NOOP("InstrumentNames", "管钟"), "gz"},  // 14
    {QT_TRANSLATE_NOOP("InstrumentNames", "大扬琴"), "dyq"},  // 15
    {QT_TRANSLATE_NOOP("InstrumentNames", "击杆风琴"), "jgfq"},  // 16
    {QT_TRANSLATE_NOOP("InstrumentNames", "打击式风琴"), "djsfq"},  // 17
    {QT_TRANSLATE_NOOP("InstrumentNames", "摇滚风琴"), "ygfq"},  // 18
    {QT_TRANSLATE_NOOP("InstrumentNames", "教堂风琴"), "jtfq"},  // 19
    {QT_TRANSLATE_NOOP("InstrumentNames", "簧管风琴"), "hgfq"},  // 20
    {QT_TRANSLATE_NOOP("InstrumentNames", "手风琴"), "sfq"},  // 21
    {QT_TRANSLATE_NOOP("InstrumentNames", "口琴"), "kq"},  // 22
    {QT_TRANSLATE_NOOP("InstrumentNames", "探戈手风琴"), "tgsfq"},  // 23
    {QT_TRANSLATE_NOOP("InstrumentNames", "尼龙弦吉他"), "nlxjt"},  // 24
    {QT_TRANSLATE_NOOP("InstrumentNames", "钢弦吉他"), "gxjt"},  // 25
    {QT_TRANSLATE_NOOP("InstrumentNames", "爵士电吉他"), "jsdjt"},  // 26
    {QT_TRANSLATE_NOOP("InstrumentNames", "清音电吉他"), "qydjt"},  // 27
    {QT_TRANSLATE_NOOP("InstrumentNames", "闷音电吉他"), "mydjt"},  // 28
    {QT_TRANSLATE_NOOP("InstrumentNames", "加驱动效果的电吉他"), "jqdxgddjt"},  // 29
    {QT_TRANSLATE_NOOP("InstrumentNames", "加失真效果的电吉他"), "jszxgddjt"},  // 30
    {QT_TRANSLATE_NOOP("InstrumentNames", "吉他和音"), "jthy"},  // 31
    {QT_TRANSLATE_NOOP("InstrumentNames", "大贝司（声学贝司）"), "dbssxbs"},  // 32
    {QT_TRANSLATE_NOOP("InstrumentNames", "电贝司（指弹）"), "dbszt"},  // 33
    {QT_TRANSLATE_NOOP("InstrumentNames", "电贝司（拨片）"), "dbsbp"},  // 34
    {QT_TRANSLATE_NOOP("InstrumentNames", "无品贝司"), "wpbs"},  // 35
    {QT_TRANSLATE_NOOP("InstrumentNames", "掌击Bass 1"), "zj"},  // 36
    {QT_TRANSLATE_NOOP("InstrumentNames", "掌击Bass 2"), "zj"},  // 37
    {QT_TRANSLATE_NOOP("InstrumentNames", "电子合成Bass 1"), "dzhc"},  // 38
    {QT_TRANSLATE_NOOP("InstrumentNames", "电子合成Bass 2"), "dzhc"},  // 39
    {QT_TRANSLATE_NOOP("InstrumentNames", "小提琴"), "xtq"},  // 40
    {QT_TRANSLATE_NOOP("InstrumentNames", "中提琴"), "ztq"},  // 41
    {QT_TRANSLATE_NOOP("InstrumentNames", "大提琴"), "dtq"},  // 42
    {QT_TRANSLATE_NOOP("InstrumentNames", "低音大提琴"), "dydtq"},  // 43
    {QT_TRANSLATE_NOOP("InstrumentNames", "弦乐群颤音音色"), "xyqcyys"},  // 44
    {QT_TRANSLATE_NOOP("InstrumentNames", "弦乐群拨弦音色"), "xyqbxys"},  // 45
    {QT_TRANSLATE_NOOP("InstrumentNames", "竖琴"), "sq"},  // 46
    {QT_TRANSLATE_NOOP("InstrumentNames", "定音鼓"), "dyg"},  // 47
    {QT_TRANSLATE_NOOP("InstrumentNames", "弦乐合奏音色1"), "xyhzys"},  // 48
    {QT_TRANSLATE_NOOP("InstrumentNames", "弦乐合奏音色2"), "xyhzys"},  // 49
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成弦乐合奏音色1"), "hcxyhzys"},  // 50
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成弦乐合奏音色2"), "hcxyhzys"},  // 51
    {QT_TRANSLATE_NOOP("InstrumentNames", "人声合唱“啊”"), "rshca"},  // 52
    {QT_TRANSLATE_NOOP("InstrumentNames", "人声“嘟”"), "rsd"},  // 53
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成人声"), "hcrs"},  // 54
    {QT_TRANSLATE_NOOP("InstrumentNames", "管弦乐敲击齐奏"), "gxyqjqz"},  // 55
    {QT_TRANSLATE_NOOP("InstrumentNames", "小号"), "xh"},  // 56
    {QT_TRANSLATE_NOOP("InstrumentNames", "长号"), "ch"},  // 57
    {QT_TRANSLATE_NOOP("InstrumentNames", "大号"), "dh"},  // 58
    {QT_TRANSLATE_NOOP("InstrumentNames", "加弱音器小号"), "jryqxh"},  // 59
    {QT_TRANSLATE_NOOP("InstrumentNames", "圆号"), "yh"},  // 60
    {QT_TRANSLATE_NOOP("InstrumentNames", "铜管组合奏"), "tgzhz"},  // 61
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成铜管音色1"), "hctgys"},  // 62
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成铜管音色2"), "hctgys"},  // 63
    {QT_TRANSLATE_NOOP("InstrumentNames", "高音萨克斯风"), "gysksf"},  // 64
    {QT_TRANSLATE_NOOP("InstrumentNames", "次中音萨克斯风"), "czysksf"},  // 65
    {QT_TRANSLATE_NOOP("InstrumentNames", "中音萨克斯风"), "zysksf"},  // 66
    {QT_TRANSLATE_NOOP("InstrumentNames", "低音萨克斯风"), "dysksf"},  // 67
    {QT_TRANSLATE_NOOP("InstrumentNames", "双簧管"), "shg"},  // 68
    {QT_TRANSLATE_NOOP("InstrumentNames", "英国管"), "ygg"},  // 69
    {QT_TRANSLATE_NOOP("InstrumentNames", "巴松（大管）"), "bsdg"},  // 70
    {QT_TRANSLATE_NOOP("InstrumentNames", "单簧管（黑管）"), "dhghg"},  // 71
    {QT_TRANSLATE_NOOP("InstrumentNames", "短笛"), "dd"},  // 72
    {QT_TRANSLATE_NOOP("InstrumentNames", "长笛"), "cd"},  // 73
    {QT_TRANSLATE_NOOP("InstrumentNames", "竖笛"), "sd"},  // 74
    {QT_TRANSLATE_NOOP("InstrumentNames", "排箫"), "px"},  // 75
    {QT_TRANSLATE_NOOP("InstrumentNames", "吹酒瓶口"), "cjpk"},  // 76
    {QT_TRANSLATE_NOOP("InstrumentNames", "日本尺八"), "rbcb"},  // 77
    {QT_TRANSLATE_NOOP("InstrumentNames", "口哨声"), "kss"},  // 78
    {QT_TRANSLATE_NOOP("InstrumentNames", "奥卡雷那"), "akln"},  // 79
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成主音1（方波）"), "hczyfb"},  // 80
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成主音2（锯齿波）"), "hczyjcb"},  // 81
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成主音3"), "hczy"},  // 82
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成主音4"), "hczy"},  // 83
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成主音5"), "hczy"},  // 84
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成主音6（人声）"), "hczyrs"},  // 85
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成主音7（平行五度）"), "hczypxwd"},  // 86
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成主音8（贝司加主音）"), "hczybsjzy"},  // 87
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成音色1（新世纪）"), "hcysxsj"},  // 88
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成音色2 （温暖）"), "hcyswn"},  // 89
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成音色3"), "hcys"},  // 90
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成音色4 （合唱）"), "hcyshc"},  // 91
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成音色5"), "hcys"},  // 92
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成音色6 （金属声）"), "hcysjss"},  // 93
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成音色7 （光环）"), "hcysgh"},  // 94
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成音色8"), "hcys"},  // 95
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成效果 1 雨声"), "hcxgys"},  // 96
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成效果 2 音轨"), "hcxgyg"},  // 97
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成效果 3 水晶"), "hcxgsj"},  // 98
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成效果 4 大气"), "hcxgdq"},  // 99
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成效果 5 明亮"), "hcxgml"},  // 100
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成效果 6 鬼怪"), "hcxggg"},  // 101
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成效果 7 回声"), "hcxghs"},  // 102
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成效果 8 科幻"), "hcxgkh"},  // 103
    {QT_TRANSLATE_NOOP("InstrumentNames", "西塔尔（印度）"), "xteyd"},  // 104
    {QT_TRANSLATE_NOOP("InstrumentNames", "班卓琴（美洲）"), "bzqmz"},  // 105
    {QT_TRANSLATE_NOOP("InstrumentNames", "三昧线（日本）"), "smxrb"},  // 106
    {QT_TRANSLATE_NOOP("InstrumentNames", "十三弦筝（日本）"), "ssxzrb"},  // 107
    {QT_TRANSLATE_NOOP("InstrumentNames", "卡林巴"), "klb"},  // 108
    {QT_TRANSLATE_NOOP("InstrumentNames", "风笛"), "fd"},  // 109
    {QT_TRANSLATE_NOOP("InstrumentNames", "民族提琴"), "mztq"},  // 110
    {QT_TRANSLATE_NOOP("InstrumentNames", "山奈"), "sn"},  // 111
    {QT_TRANSLATE_NOOP("InstrumentNames", "叮当铃"), "ddl"},  // 112
    {QT_TRANSLATE_NOOP("InstrumentNames", "Agogo"), ""},  // 113
    {QT_TRANSLATE_NOOP("InstrumentNames", "钢鼓"), "gg"},  // 114
    {QT_TRANSLATE_NOOP("InstrumentNames", "木鱼"), "my"},  // 115
    {QT_TRANSLATE_NOOP("InstrumentNames", "太鼓"), "tg"},  // 116
    {QT_TRANSLATE_NOOP("InstrumentNames", "通通鼓"), "ttg"},  // 117
    {QT_TRANSLATE_NOOP("InstrumentNames", "合成鼓"), "hcg"},  // 118
    {QT_TRANSLATE_NOOP("InstrumentNames", "铜钹"), "tb"},  // 119
    {QT_TRANSLATE_NOOP("InstrumentNames", "吉他换把杂音"), "jthbzy"},  // 120
    {QT_TRANSLATE_NOOP("InstrumentNames", "呼吸声"), "hxs"},  // 121
    {QT_TRANSLATE_NOOP("InstrumentNames", "海浪声"), "hls"},  // 122
    {QT_TRANSLATE_NOOP("InstrumentNames", "鸟鸣"), "nm"},  // 123
    {QT_TRANSLATE_NOOP("InstrumentNames", "电话铃"), "dhl"},  // 124
    {QT_TRANSLATE_NOOP("InstrumentNames", "直升机"), "zsj"},  // 125
    {QT_TRANSLATE_NOOP("InstrumentNames", "鼓掌声"), "gzs"},  // 126
    {QT_TRANSLATE_NOOP("InstrumentNames", "枪声"), "qs"},  // 127
}};

// Copies one field of every table row into an array of its own. The field is a template argument,
// a pointer to a member of NamedProgram, so each instantiation is a plain constant function
// without parameters: Column<&NamedProgram::name>() gathers the names and
// Column<&NamedProgram::initials>() the letters. Only the pointers are copied, not the text.
template <const char* NamedProgram::*field>
constexpr std::array<const char*, 128> Column() {
  // The empty braces make every entry null before the loop fills it, so constant evaluation never
  // meets an indeterminate pointer.
  std::array<const char*, 128> column{};
  // The index is kept unchanged, which is what makes a position in the result a program number:
  // with the names selected, entry 42 becomes "大提琴". The table's length is fixed at 128 as well,
  // so a row too many fails to compile, but a missing row would shift the later ones down and
  // leave a null pointer at the end.
  for (std::size_t i = 0; i < column.size(); ++i) column[i] = kPrograms[i].*field;
  return column;
}

}  // namespace

// The header's extern declaration gives this const array external linkage; without it, a const at
// namespace scope would be visible in this file only. With constinit the compiler must compute the
// array at build time, so initializers of static objects in other files can read it whatever order
// they run in.
constinit const std::array<const char*, 128> InstrumentNames = Column<&NamedProgram::name>();
// Runs parallel to InstrumentNames: index 42 holds "dtq" beside "大提琴". The letters are no unique
// key, since 36 and 37 both have "zj", and digits and Latin letters in a name add nothing, so 113
// ("Agogo") has an empty string rather than a null pointer.
constinit const std::array<const char*, 128> InstrumentInitials = Column<&NamedProgram::initials>();

namespace tindral {

// The result is the source text, not a translation: a caller that shows it in another language
// looks it up in the context "InstrumentNames".
const char* RowInstrumentName(int row, int program) {
  // This test has to come before the lookup: the table has no entry for percussion as a whole, so
  // the row would otherwise be captioned with the name of some single program. The marker is
  // repeated here because this text is not in the table and lupdate must still collect it.
  if (row == kPercussionRow) return QT_TRANSLATE_NOOP("InstrumentNames", "打击乐器");
  // Indexing a std::array with [] checks no bounds, and a negative int would turn into a huge
  // index. The lookup therefore depends on ProgramForRow returning 0-127 for whatever program the
  // caller passes; a result of 42, for example, gives "大提琴".
  return InstrumentNames[ProgramForRow(row, program)];
}

}  // namespace tindral

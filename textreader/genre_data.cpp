// The content analysis's built-in data: the genre vocabulary, the phrase patterns, the known
// books with their characters, the short stopwords and the endings used to merge the forms of a
// name. The tables are written here in UTF-8 for reading and turned into Windows-1251 once, on
// first use.
#include <algorithm>

#include "textreader/code_pages.h"
#include "textreader/genre_analysis.h"

namespace {

// Vocabulary stems of each category, separated by white space; a stem ending in "_" ends with a
// space (the word must end there).
// science fiction (408)
// clang-format off
constexpr const char* kScienceFiction = R"(
aerocar airlock alien android antigrav antimatter antiproton asteroid astronaut astronom
astrophys biorobot bionic blaster cosmonaut cosmic cosmodrom cosmos clone_ cloning cyborg
cybernet cyberspace deflector disintegrat droid extraterrestr exoskelet exoplanet forcefield
galactic galax genetic gravit hyperdrive hyperspace hologra humanoid implant interstellar
interplanet laser lightyear lunar martian meteor microchip mutant nanotech nanobot nebula
neutron neutrino nuclear orbit parsek parsec photon planet plasma positron proton quantum quark
radar reactor robot rocket satellit spacecraft spaceship spaceport spacesuit starship starbase
starfleet stasis supernova telepath teleport terraform thruster transmitter ufo_ universe vacuum
warp_ wormhole anabios antenna apocalyps artificial astrogat automaton autopilot biolog bioengin
bulkhead capsule chrono colonist computer cryogen cryo_ cybernetic datapad decompress dimension
docking drone_ ecosystem electron engine_ evolution experiment flagship fleet_ flyer_ frequency
fuel_ generator geneticist gigawatt gyroscop habitat hangar helmet_ humanity hydroponic
hypersonic infrared intergalact ionic isotop jetpack kilowatt laboratory lasergun launch
meteorit microbe microwave mission module moonbase mothership multivers navigat neural orbital
oxygen paradox pilot_ plutonium probe_ propuls prototype pulsar quasar radiation radioactiv
replicant scientist sensor shuttle simulat singularit solar_ sonic spectr stargate starlight
stratosph subspace synthetic technolog telescop thermonuc titanium tractor trajectory transmiss
ultraviolet uranium utopia viewscreen virtual visor weightless zenith адронн андроид антиграв
антимат антивещест астероид астронав астроном астрофиз бластер биоробот бионич биотехн бортов
вакуум вселенн галакти гиперпрост гиперкатер гипердрайв гравитац гравилет голограм голографич
дезинтегр дематериал звездолет звездн инопланет ионн квазар квант кварк киборг кибернет клонир
клоны_ космодром космолет космонавт космос космическ корабл лазер луноход лунн марсиан метеор
микросхем мутант нанотех наноробот нейтрон нейтрин орбит парсек планет плазм позитрон протон
пульсар радар реактор робот ракет скафандр спутник телепат телепорт терраформ фотон андроидн
автопилот анабиоз антенн апокалипс аннигил атомн барокамер биолог бионик генетич генератор геном
гиперсвет гуманоид двигател декомпресс дройд излучен имплант интеллект искусствен капсул
катапульт кибер кислород колони компьютер космопорт криоген крейсер лаборатор лазерн мегаполис
межгалакт межзвездн межпланет метеорит микроб микроволн миссии мутац навигац нейрон нейросет
нуклон облучен оранжере парадокс периметр пилот плутон прототип пространств радиац радиоактив
реактивн робототех сверхнов сверхсвет сенсор сигнал симулят сингулярн синтетич солнечн спектр
стартов космостанц стратосф телескоп терминал термояд титан траектор трансмит ультрафиолет уран
утопи фантаст физик футурист химик хронопортал экзоскелет экзопланет гиперпереход электрон энергощит
эволюц эксперимент ядерн астрогатор звездолетчик галактион генетик десантн дисплей дроид
звездоход звездопрох зонд изотоп инопланетян информац космобиолог лунолет марсоход мегават
ментал механоид микрочип модуляц молекул мутаген нейтринн нейтронн ноосфер оптическ плазмен
полигон потенциал протоплан психотрон радиоволн реальност сканер скафандров стыковк
субпространств суперкомп теорет техногенн технолог трансгалакт телеметр транспортн фотонн хронометр
циклотрон частиц шаттл электрическ электромагн энергоблок энергопол ядро_
)";
// clang-format on

// fantasy (131)
// clang-format off
constexpr const char* kFantasy = R"(
altar magical dragon elf_ elves dwarf wizard sorcer witch spell enchant goblin troll orc_ orcs_
unicorn griffin potion amulet talisman rune_ runes necromanc warlock mage_ magic knight paladin
druid fairy demon vampir werewolf sorceress ogre_ gnome centaur phoenix scroll_ alchem curse_
halberd fencing алебард фехтова маг_ маги_ магия магическ волшеб колдун колдов ведьм дракон эльф
гном тролль орк_ орки_ орков чародей заклинан заклят некромант амулет талисман рун_ руны_
единорог грифон оборотен оборотн вампир упыр нечисть леший русалк кикимор домовой меч_ мечом
мечи_ кинжал арбалет рыцар паладин друид фея_ феи_ демон великан людоед кентавр феникс свиток
алхими проклят колдовск ворожб знахар ведун чернокниж посох эликсир зель кольчуг доспех латы_
щит_ замок_ королевств принцесс чудовищ дух_ духи_ призрак навь_ кощей ягин яга_ оракул
пророчеств гоблин эльфийск гномий драконий магистр чары_ волхв шаман sword
)";
// clang-format on

// action (167)
// clang-format off
constexpr const char* kAction = R"(
ammunition rifle pistol gun_ guns_ gunfire gunman bullet shotgun revolver sniper machinegun
grenade explos bomb_ bomber ambush assassin killer murder hostage terrorist commando detective
police sheriff gangster mafia bandit robbery robber shootout firefight огнемет киллер автомат
пистолет револьвер винтовк пулемет гранат патрон выстрел стрельб снайпер бандит мафи убийц
убийств убит погон детектив полици милици спецназ террорист заложник взрыв перестрелк засад
налет грабеж граби ограблен преступн преступлен бандитск стрелок стрелял стреляй дуло_ ствол
обойм кобур глушител прицел приклад карабин калашников маузер браунинг кольт наган рукопашн
нокаут удар_ ударил кулак драка дрался схватк поединок погоня погонщ вертолет бронежилет
бронетранс танк_ танков миномет артиллер снаряд мина_ мины_ минир сапер диверсант диверсия
разведчик разведк шпион агент спецслужб контрразвед вербов допрос пытк тюрьм тюремн конвой побег
беглец облав оцеплен захват штурм атак атакова десант солдат сержант генерал военн армейск окоп
блиндаж бомбардир бомбеж торпед эсминец авианос истребител karate kungfu punch_ fight_ fighter
combat soldier mercenary pursuit chase_ prison convict ransom kidnap smuggl cocaine heroin
dealer cartel hitman holster trigger silencer bayonet dagger
)";
// clang-format on

// love (100)
// clang-format off
constexpr const char* kLove = R"(
amorous love_ loved_ lover lovers loving kiss passion romance romantic embrace tender caress
darling sweetheart beloved desire_ adore heart_ wedding bride groom honeymoon flirt seduc
sensual affection infatuat jealous поцелу любов любим влюбл нежн страст объяти свадьб невест
жених ласк ласка обним обнял обнима целова целуй поцелуй возлюблен любовн любовник любовниц
ревност ревнов флирт соблазн чувствен вожделен влечен сердечк милый_ милая_ милого милой_
дорогая_ дорогой_ любящ обожа обожан свидан венчан помолвк обручен брак_ брачн медовый_ романтич
романтик адюльтер разлук тоскова мечтал вздох румян краснел трепет трепетн губы_ губами amour
enamour lovesick valentine sweetie fiancee fiance_ marry_ married courtship обольст кокетл
)";
// clang-format on

// Phrase patterns: category digit, then the pattern ("*": the rest of a word).
constexpr const char* kPhraseRows[] = {
    "1black hole",
    "1space shuttle",
    "1space station",
    "1time travel",
    "1light year",
    "1artificial intelligence",
    "1flying saucer",
    "1mother ship",
    "1star system",
    "1solar system",
    "1warp drive",
    "1force field",
    "1death ray",
    "1time machine",
    "1parallel world",
    "1outer space",
    "1deep space",
    "1alien life",
    "1laser beam",
    "1виртуальн* реальност",
    "1звездн* систем",
    "1машина времени",
    "1скорост* света",
    "1черная дыра",
    "1летающ* тарелк",
    "1искусственн* интеллект",
    "1параллельн* мир",
    "1космическ* корабл",
    "1светов* лет",
    "1открыт* космос",
    "1солнечн* систем",
    "1орбитальн* станци",
    "1космическ* станци",
    "1звездн* войн",
    "1звездн* флот",
    "1межзвездн* перелет",
    "1путешеств* во времени",
    "1инопланетн* цивилизац",
    "1внеземн* цивилизац",
    "1внеземн* жизн",
    "1генн* инженер",
    "1ядерн* реактор",
    "1центр управления полетами",
    "2chain armour",
    "2волшебн* палочк",
    "3battle axe",
    "3боев* топор",
    "3служб* безопасност",
    "3machine gun",
    "3hand grenade",
    "3bulletproof vest",
    "3special forces",
    "3car chase",
    "3secret service",
    "3open fire",
    "3открыл* огонь",
    "3огнестрельн* оруж",
    "3наемн* убийц",
    "3уголовн* розыск",
    "3частн* детектив",
    "3контрольн* выстрел",
    "3ручн* гранат",
    "3оптическ* прицел",
    "3спусков* крючок",
    "3уголовн* дел",
    "3рукопашн* бо",
    "3пулеметн* очеред",
    "3автоматн* очеред",
    "3снайперск* винтовк",
    "3черн* пояс",
    "3особо опасн",
    "4fell in love",
    "4love letter",
    "4перв* любов",
    "4медов* месяц",
    "4объяснени* в любви",
    "4предложени* руки",
};

// Known books: series flag, author, title and the characters' names.
constexpr const char* kBookRows[] = {
    "1|Дж. Р. Р. Толкин|Властелин колец|Фродо|Гэндальф|Арагорн|Леголас|Гимли|Саурон|Бильбо|Голлум",
    "0|Дж. Р. Р. Толкин|Хоббит, или Туда и обратно|Бильбо|Торин|Гэндальф|Смауг",
    "1|Дж. К. Роулинг|Гарри Поттер|Гарри|Гермиона|Рон|Дамблдор|Хагрид|Снейп|Малфой",
    "0|Аркадий и Борис Стругацкие|Трудно быть богом|Румата|Кира|Рэба|Арата|Будах",
    "0|Аркадий и Борис Стругацкие|Обитаемый остров|Максим|Гай|Рада|Странник",
    "0|Аркадий и Борис Стругацкие|Пикник на обочине|Рэдрик|Шухарт|Стервятник|Барбридж",
    "0|Аркадий и Борис Стругацкие|Понедельник начинается в субботу|Привалов|Выбегалло|Корнеев|Невструев",
    "1|Сергей Лукьяненко|Дозоры|Антон|Городецкий|Гесер|Завулон|Светлана|Ольга",
    "1|Анджей Сапковский|Ведьмак|Геральт|Йеннифэр|Цири|Лютик|Трисс|Весемир",
    "1|Джордж Мартин|Песнь льда и огня|Эддард|Тирион|Дейенерис|Арья|Серсея|Ланнистер|Старк",
    "1|Роджер Желязны|Хроники Амбера|Корвин|Рэндом|Бенедикт|Эрик|Фиона|Блейз",
    "1|Фрэнк Герберт|Дюна|Атрейдес|Джессика|Харконнен|Стилгар|Чани|Арракис",
    "1|Айзек Азимов|Основание|Селдон|Хардин|Салвор|Мул|Трантор",
    "0|Айзек Азимов|Я, робот|Сьюзен|Кэлвин|Пауэлл|Донован",
    "1|Кир Булычев|Приключения Алисы|Алиса|Селезнева|Громозека|Гераскин|Весельчак|Крыс",
    "0|Рэй Брэдбери|451 градус по Фаренгейту|Монтэг|Кларисса|Битти|Милдред|Фабер",
    "0|Александр Беляев|Человек-амфибия|Ихтиандр|Гуттиэре|Сальватор|Зурита|Ольсен",
    "0|Александр Беляев|Голова профессора Доуэля|Доуэль|Керн|Лоран|Брике",
    "0|Алексей Толстой|Аэлита|Лось|Гусев|Аэлита|Тускуб",
    "0|Алексей Толстой|Гиперболоид инженера Гарина|Гарин|Шельга|Роллинг|Зоя",
    "1|Урсула Ле Гуин|Земноморье|Гед|Ястреб|Огион|Тенар|Аррен",
    "1|Терри Пратчетт|Плоский мир|Ринсвинд|Ваймс|Ветинари|Двацветок",
    "1|Клайв Льюис|Хроники Нарнии|Аслан|Люси|Эдмунд|Питер|Сьюзен|Каспиан",
    "0|Жюль Верн|Двадцать тысяч лье под водой|Немо|Аронакс|Консель|Ленд",
    "0|Жюль Верн|Таинственный остров|Сайрес|Спилет|Пенкроф|Наб|Айртон",
    "0|Герберт Уэллс|Человек-невидимка|Гриффин|Кемп|Марвел",
    "0|Станислав Лем|Солярис|Кельвин|Снаут|Сарториус|Хари|Гибарян",
    "1|Станислав Лем|Звездные дневники|Ийон|Тихий|Тарантога",
    "0|Роберт Хайнлайн|Звездный десант|Рико|Зим|Карменсита|Дюбуа",
    "1|Орсон Скотт Кард|Игра Эндера|Эндер|Валентина|Графф|Мэйзер",
    "1|Дуглас Адамс|Автостопом по галактике|Артур|Дент|Форд|Префект|Зафод|Триллиан|Марвин",
    "0|Иван Ефремов|Туманность Андромеды|Эрг|Ноор|Низа|Веда|Мвен",
    "1|Макс Фрай|Лабиринты Ехо|Макс|Джуффин|Мелифаро|Шурф|Кофа",
    "1|Николай Носов|Незнайка|Незнайка|Знайка|Пончик|Сиропчик|Винтик|Шпунтик",
    "0|Александр Волков|Волшебник Изумрудного города|Элли|Тотошка|Страшила|Гудвин|Бастинда",
    "0|Михаил Булгаков|Мастер и Маргарита|Воланд|Маргарита|Бегемот|Коровьев|Азазелло|Берлиоз",
    "1|Глен Кук|Черный отряд|Костоправ|Душечка|Госпожа|Ильмо|Одноглазый|Гоблин",
    "1|Гарри Гаррисон|Мир смерти|Язон|Керк|Мета|Пирр",
    "0|Артур Конан Дойл|Затерянный мир|Челленджер|Мелоун|Саммерли|Рокстон",
};

// Short words that Keep rejects; Keep lower-cases a candidate shorter than four bytes and looks it
// up with a binary search, so ShortStopwords sorts these after conversion rather than relying on
// the order written here. Only whole-candidate matches are rejected: a group of two such words
// joined by a space is already too long to be looked up.
constexpr const char* kStopwordRows[] = {"вы",  "где", "да",  "ее",  "ему", "за",  "из",  "им",
                                         "их",  "как", "кто", "над", "нам", "нас", "нет", "он",
                                         "она", "они", "оно", "под", "ты",  "что", "эти", "это"};

// Endings that make a longer form of a word when appended to it: FormsOfOneWord accepts two words
// when the longer is the shorter plus exactly one of these, and WordKeys strips each one from a
// word's end to get a key the shorter form also has. Both scan the whole list, so the order is
// free; at least one byte must remain after stripping.
constexpr const char* kSuffixRows[] = {"а",  "ов", "ом", "ома", "ами", "ы", "у",
                                       "ам", "ах", "е",  "ых",  "м",   "й", "ого"};

// Each string is one group of tails separated by spaces, split by Words. Two words with the same
// first letter whose differing tails both lie in one group are forms of one word. A group's
// position gives the seed of its keys in WordKeys, so one stem under two groups yields two
// different keys; a tail may appear in several groups.
constexpr const char* kEndingGroupRows[] = {
    "ий их ом ой им ого",         "ь я е й ю и",    "й я и ем ей ях ю", "а е й м ю х ем ой",
    "а ы е у ом ов ев ами ам ах", "ие ая ой ую ых",
};

// Splits a table on spaces and newlines only, skipping runs of them, so the raw-string tables may
// begin and end with a newline. Each piece is converted from UTF-8 to Windows-1251 on its own;
// empty input gives an empty list.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::string_view s(text);
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\n') ++j;
    // j is past i only when a piece was found, so separators at the end add no empty word.
    if (j > i) words.push_back(Utf8ToCp1251(s.substr(i, j - i)));
    i = j;
  }
  return words;
}

// Sorts rows "digit + text" by the text, in byte order.
void SortByText(std::vector<std::string>& rows) {
  // Only the text after the category digit is compared, so a stem's category never decides its
  // place. std::sort is not stable, so rows with equal text may come in either order; CountLine
  // counts every matching row, so the order among them does not change the counts.
  std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
    return std::string_view(a).substr(1) < std::string_view(b).substr(1);
  });
}

}  // namespace

// Built on the first call as a function-local static, which C++ initialises once even when several
// threads call at once, and kept for the program's life; TGenreMatcher holds views into these
// strings.
const std::vector<std::string>& GenreVocabulary() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> v;
    const char* lists[kGenreCount] = {kScienceFiction, kFantasy, kAction, kLove};
    for (int c = 0; c < kGenreCount; ++c)
      for (std::string& w : Words(lists[c])) {
        // A trailing underscore becomes a space, which in CountLine matches only the space after a
        // word, so such a stem matches a whole word alone: "ufo_" counts "ufo" but not "ufos".
        if (!w.empty() && w.back() == '_') w.back() = ' ';
        // Category c gets the leading digit '1' + c, 1 to 4; TGenreMatcher subtracts '1' to get
        // counter index 0 to 3.
        v.push_back(static_cast<char>('1' + c) + w);
      }
    // The sort is needed: TGenreMatcher's first-byte index and its early breaks assume that the
    // rows of one first byte are contiguous and ascend by their second byte.
    SortByText(v);
    return v;
  }();
  return rows;
}

// Phrase rows keep their spaces and stars and are converted whole; sorting lets Phrases build its
// first-byte table and lets CountLine stop at the first pattern with a larger first byte.
const std::vector<std::string>& GenrePhrases() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> v;
    for (const char* p : kPhraseRows) v.push_back(Utf8ToCp1251(p));
    SortByText(v);
    return v;
  }();
  return rows;
}

// The rows stay in the written order: RecogniseKnownBooks returns indexes into this vector and
// NameList looks the rows up by them, so both must see the same order. SplitBars splits the fields
// on '|' later.
const std::vector<std::string>& KnownBooks() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> v;
    for (const char* b : kBookRows) v.push_back(Utf8ToCp1251(b));
    return v;
  }();
  return rows;
}

// Sorted after conversion because Keep searches the list with std::binary_search, which needs the
// order of the converted bytes.
const std::vector<std::string>& ShortStopwords() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> v;
    for (const char* w : kStopwordRows) v.push_back(Utf8ToCp1251(w));
    std::sort(v.begin(), v.end());
    return v;
  }();
  return rows;
}

// Kept in the written order, since both users scan the whole list.
const std::vector<std::string>& NameSuffixEndings() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> v;
    for (const char* w : kSuffixRows) v.push_back(Utf8ToCp1251(w));
    return v;
  }();
  return rows;
}

// Each group is split into its tails by Words, which also converts them; the outer order fixes
// each group's seed in WordKeys and is the same on every call, so keys built from different
// entries stay comparable.
const std::vector<std::vector<std::string>>& NameEndingGroups() {
  static const std::vector<std::vector<std::string>> groups = [] {
    std::vector<std::vector<std::string>> v;
    for (const char* g : kEndingGroupRows) v.push_back(Words(g));
    return v;
  }();
  return groups;
}

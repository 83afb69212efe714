/*
 * Fills the database with a reproducible demo register: salesmen, exhibitions, customers with
 * their contacts, contact records and reminders, and per-exhibition service and payment rows.
 * createDemoData hands the work to Generator::run, which checks the schema version, opens one
 * transaction, reads the lookup lists (falling back to built-in ones), adds any missing project,
 * groups, users and exhibitions, and then writes one customer after another. Rows leave through
 * RowSink, which batches INSERT statements on SQLite and streams COPY text through CopyChannel's
 * worker thread on PostgreSQL. For a large load the indexes, name-run triggers and run keys are
 * set aside and rebuilt once at the end. Every random choice comes from one seeded Rng, so a seed
 * with the same starting database and day gives the same rows.
 */
#include "database/Demo.h"

#include "common/Clock.h"
#include "common/SqlText.h"
#include "common/db/KeyAllocator.h"
#include "database/Schema.h"
#include "database/SchemaDefinition.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace crm::database {

namespace {

// One place a customer can be in; the company name, the province, both addresses, the telephone
// and fax area code and the first half of the postcode all come from the same entry, so they agree
// with each other.
struct City
{
    const char* name;
    const char* province; // short form; matched against the province table by prefix
    const char* en;
    const char* area; // telephone area code
    const char* post; // first three postcode digits
};

// Drawn uniformly by Rng::pick for each customer; Customer::city points into this array, which has
// static storage, so the pointer stays valid for the whole run.
const City kCities[] = {
    {"北京", "北京", "Beijing", "010", "100"},         {"上海", "上海", "Shanghai", "021", "200"},
    {"天津", "天津", "Tianjin", "022", "300"},         {"重庆", "重庆", "Chongqing", "023", "400"},
    {"广州", "广东", "Guangzhou", "020", "510"},       {"深圳", "广东", "Shenzhen", "0755", "518"},
    {"东莞", "广东", "Dongguan", "0769", "523"},       {"佛山", "广东", "Foshan", "0757", "528"},
    {"杭州", "浙江", "Hangzhou", "0571", "310"},       {"宁波", "浙江", "Ningbo", "0574", "315"},
    {"温州", "浙江", "Wenzhou", "0577", "325"},        {"义乌", "浙江", "Yiwu", "0579", "322"},
    {"南京", "江苏", "Nanjing", "025", "210"},         {"苏州", "江苏", "Suzhou", "0512", "215"},
    {"无锡", "江苏", "Wuxi", "0510", "214"},           {"常州", "江苏", "Changzhou", "0519", "213"},
    {"济南", "山东", "Jinan", "0531", "250"},          {"青岛", "山东", "Qingdao", "0532", "266"},
    {"烟台", "山东", "Yantai", "0535", "264"},         {"厦门", "福建", "Xiamen", "0592", "361"},
    {"福州", "福建", "Fuzhou", "0591", "350"},         {"泉州", "福建", "Quanzhou", "0595", "362"},
    {"武汉", "湖北", "Wuhan", "027", "430"},           {"长沙", "湖南", "Changsha", "0731", "410"},
    {"成都", "四川", "Chengdu", "028", "610"},         {"西安", "陕西", "Xi'an", "029", "710"},
    {"郑州", "河南", "Zhengzhou", "0371", "450"},      {"沈阳", "辽宁", "Shenyang", "024", "110"},
    {"大连", "辽宁", "Dalian", "0411", "116"},         {"合肥", "安徽", "Hefei", "0551", "230"},
    {"石家庄", "河北", "Shijiazhuang", "0311", "050"}, {"昆明", "云南", "Kunming", "0871", "650"},
};

// A Chinese text with the English form written beside it, so that a customer's English name,
// address and e-mail come from the very same draws as the Chinese ones.
struct Pair
{
    const char* zh;
    const char* en;
};

// Trade-name words: writeCustomer joins one or, 95 % of the time, two different ones, so the 40
// entries give 40 single names and 40 × 39 ordered pairs per city and industry before a suffix is
// added.
const Pair kWords[] = {
    {"华信", "Huaxin"},    {"宏达", "Hongda"},     {"金鼎", "Jinding"},  {"恒通", "Hengtong"},
    {"鑫源", "Xinyuan"},   {"瑞丰", "Ruifeng"},    {"博远", "Boyuan"},   {"天成", "Tiancheng"},
    {"永盛", "Yongsheng"}, {"中科", "Zhongke"},    {"海川", "Haichuan"}, {"新兴", "Xinxing"},
    {"东方", "Dongfang"},  {"联创", "Lianchuang"}, {"明辉", "Minghui"},  {"嘉禾", "Jiahe"},
    {"万通", "Wantong"},   {"卓越", "Zhuoyue"},    {"德润", "Derun"},    {"安泰", "Antai"},
    {"盛世", "Shengshi"},  {"振华", "Zhenhua"},    {"富源", "Fuyuan"},   {"祥云", "Xiangyun"},
    {"龙腾", "Longteng"},  {"星光", "Xingguang"},  {"凯旋", "Kaixuan"},  {"锦程", "Jincheng"},
    {"和信", "Hexin"},     {"宝利", "Baoli"},      {"华美", "Huamei"},   {"精诚", "Jingcheng"},
    {"立德", "Lide"},      {"益康", "Yikang"},     {"绿源", "Lvyuan"},   {"晨光", "Chenguang"},
    {"远航", "Yuanhang"},  {"泰和", "Taihe"},      {"金桥", "Jinqiao"},  {"百盛", "Baisheng"},
};

// Thirty industries; the one drawn goes into the company name and its English form, the e-mail
// domain, the introduction text, the purchasing note of a contact and the topic of a meeting.
const Pair kIndustries[] = {
    {"机械", "Machinery"},
    {"电子", "Electronics"},
    {"汽车配件", "Auto Parts"},
    {"五金", "Hardware"},
    {"纺织", "Textile"},
    {"服装", "Garment"},
    {"食品", "Food"},
    {"化工", "Chemical"},
    {"建材", "Building Materials"},
    {"家具", "Furniture"},
    {"医疗器械", "Medical Equipment"},
    {"包装", "Packaging"},
    {"印刷", "Printing"},
    {"照明", "Lighting"},
    {"塑料", "Plastics"},
    {"环保设备", "Environmental Equipment"},
    {"新能源", "New Energy"},
    {"通信", "Telecom"},
    {"精密仪器", "Precision Instruments"},
    {"陶瓷", "Ceramics"},
    {"玩具", "Toys"},
    {"礼品", "Gifts"},
    {"模具", "Mould"},
    {"物流", "Logistics"},
    {"软件", "Software"},
    {"电气", "Electric"},
    {"光电", "Optoelectronics"},
    {"家电", "Home Appliances"},
    {"农业科技", "Agri-Tech"},
    {"橡胶", "Rubber"},
};

struct Suffix
{
    const char* zh;
    const char* en;
    // Share out of 100: the six weights add up to exactly 100, which is what lets writeCustomer
    // walk them with a single below(100) draw.
    int weight;
};

// Chosen by weight: a draw of 70 passes 有限公司 (70 − 55 = 15), then 股份有限公司 (15 − 12 = 3), and 3 < 8
// picks 集团有限公司; draws 0–54 give 有限公司.
const Suffix kSuffixes[] = {
    {"有限公司", "Co., Ltd.", 55},
    {"股份有限公司", "Corporation", 12},
    {"集团有限公司", "Group Co., Ltd.", 8},
    {"有限责任公司", "Co., Ltd.", 10},
    {"厂", "Factory", 7},
    {"科技有限公司", "Technology Co., Ltd.", 8},
};

// With the twelve roads and a house number of 1–999 these give 8 × 12 × 999 = 95 904 distinct
// addresses per city, which unique() draws from until it finds one not yet taken.
const Pair kDistricts[] = {
    {"高新区", "High-tech Zone"},    {"经济开发区", "Economic Development Zone"},
    {"工业园区", "Industrial Park"}, {"城南区", "South District"},
    {"城北区", "North District"},    {"滨江区", "Riverside District"},
    {"新区", "New District"},        {"保税区", "Free Trade Zone"},
};

const Pair kRoads[] = {
    {"人民路", "Renmin Road"},       {"中山路", "Zhongshan Road"},    {"解放路", "Jiefang Road"},
    {"建设路", "Jianshe Road"},      {"长江路", "Changjiang Road"},   {"黄河路", "Huanghe Road"},
    {"科技路", "Keji Road"},         {"创业大道", "Chuangye Avenue"}, {"工业路", "Gongye Road"},
    {"滨江大道", "Binjiang Avenue"}, {"高新大道", "Gaoxin Avenue"},   {"迎宾路", "Yingbin Road"},
};

// Thirty surnames; their English forms become the part after the dot in a contact's e-mail
// address.
const Pair kSurnames[] = {
    {"王", "Wang"},  {"李", "Li"},    {"张", "Zhang"}, {"刘", "Liu"},  {"陈", "Chen"},
    {"杨", "Yang"},  {"黄", "Huang"}, {"赵", "Zhao"},  {"吴", "Wu"},   {"周", "Zhou"},
    {"徐", "Xu"},    {"孙", "Sun"},   {"马", "Ma"},    {"朱", "Zhu"},  {"胡", "Hu"},
    {"郭", "Guo"},   {"何", "He"},    {"高", "Gao"},   {"林", "Lin"},  {"罗", "Luo"},
    {"郑", "Zheng"}, {"梁", "Liang"}, {"谢", "Xie"},   {"宋", "Song"}, {"唐", "Tang"},
    {"许", "Xu"},    {"韩", "Han"},   {"冯", "Feng"},  {"邓", "Deng"}, {"曹", "Cao"},
};

// Thirty-two given names, one or two characters each; the English form is the part before the dot
// in the e-mail address.
const Pair kGivenNames[] = {
    {"伟", "Wei"},       {"芳", "Fang"},       {"娜", "Na"},         {"敏", "Min"},
    {"静", "Jing"},      {"丽", "Li"},         {"强", "Qiang"},      {"磊", "Lei"},
    {"军", "Jun"},       {"洋", "Yang"},       {"勇", "Yong"},       {"艳", "Yan"},
    {"杰", "Jie"},       {"娟", "Juan"},       {"涛", "Tao"},        {"明", "Ming"},
    {"超", "Chao"},      {"秀英", "Xiuying"},  {"华", "Hua"},        {"平", "Ping"},
    {"建华", "Jianhua"}, {"晓明", "Xiaoming"}, {"志强", "Zhiqiang"}, {"海燕", "Haiyan"},
    {"丹", "Dan"},       {"鹏", "Peng"},       {"婷", "Ting"},       {"雪梅", "Xuemei"},
    {"国庆", "Guoqing"}, {"文博", "Wenbo"},    {"思远", "Siyuan"},   {"佳怡", "Jiayi"},
};

// The demo salesmen: role 普通用户, so they see and own only their own customers.
const char* const kDemoUsers[] = {"张伟", "李娜", "王芳", "刘洋", "陈静"};

// One demo exhibition: theme and host city go into its name, month is the month of the year it
// starts in.
struct ExhibitionTheme
{
    const char* theme;
    const char* city;
    int month;
};

// Six themes, hence six exhibitions; ensureExhibitions spreads them over last year, this year and
// next year in turn.
const ExhibitionTheme kExhibitions[] = {
    {"汽车零部件", "上海", 4}, {"五金工具", "广州", 5},  {"照明", "深圳", 6},
    {"家具", "东莞", 9},       {"医疗器械", "北京", 10}, {"食品饮料", "成都", 11},
};

// Staff-size bands, written as text into the customer's Income column, one drawn per customer.
const char* const kIncome[] = {"50人以下",  "50-100人",   "100-300人",
                               "300-500人", "500-1000人", "1000人以上"};
// Drawn for about 15 % of customers into F_Mem.
const char* const kNotes[] = {
    "老客户，注意维护关系", "价格敏感，需要优惠方案", "决策人是总经理",
    "对展位位置要求高",     "年底前确认预算",         "曾参加往届展会",
    "需要寄送英文资料",     "客户说\"明年再考虑\"",   "O'Neil 先生是外方联系人"};
// The memo text of a contact record, one drawn per record.
const char* const kMemos[] = {
    "电话沟通参展意向，客户表示正在考虑。", "已发送展会招展函和展位图。",
    "客户询问展位价格及优惠政策。",         "约定下周上门拜访，面谈合作细节。",
    "客户确认参展，等待合同回传。",         "催收展位费尾款，客户答应月底付清。",
    "介绍会刊广告和同期会议赞助方案。",     "客户对去年展会效果满意，考虑扩大展位面积。",
    "发送邀请函，邀请参加同期论坛。",       "客户反馈预算紧张，今年暂不参展。"};
// %1 is filled with the industry's Chinese name by QString::arg, for the customer's Introduce
// column and for a T_HuiKan entry's F_Introduce.
const char* const kPartyIntro[] = {"本公司专业生产%1产品，质量可靠，远销海内外。",
                                   "集研发、生产、销售于一体的%1企业，拥有多项专利。",
                                   "%1行业领先企业，通过ISO9001质量体系认证。"};
// The layout of a T_HuiKan entry, written as text into F_BanMian.
const char* const kBanMian[] = {"彩色整版", "彩色半版", "黑白整版", "黑白半版", "文字介绍"};
// Names for T_ExhibitTool rows; the tool code beside each is a random ZJ plus three digits, not
// tied to the name.
const char* const kTools[] = {"射灯",     "洽谈桌", "折椅",     "展柜",
                              "电源插座", "资料架", "液晶电视", "饮水机"};
// Item names for T_Build and, on the next line, for T_OtherConfirm rows.
const char* const kBuildItems[] = {"特装搭建", "标摊改造", "地毯铺设", "灯光布置", "背景板制作"};
const char* const kSpendItems[] = {"电力增容", "网络接入", "展品运输", "清洁服务", "翻译服务"};
// Rooms written into F_Field of a T_Communion row.
const char* const kRooms[] = {"第一会议室", "第二会议室", "多功能厅", "VIP洽谈室"};

// Used only when the code table holds nothing for an item, so that the demo still reads well.
QStringList fallbackCodes(int item)
{
    // Every item readCodes asks for (1, 3–7, 10, 11 and 13–16) has a case here, so none of the
    // lists it builds ends up empty; callers rely on that when they index with below(size) or
    // modulo the size.
    switch (item) {
    case 1:
        return {"机械设备", "电子电器", "五金工具", "汽车用品", "家居用品"};
    case 3:
        return {"银行转账", "现金", "支票", "电汇"};
    case 4:
        return {"国际展", "国内展", "专业展"};
    case 5:
        return {"标准展位", "光地", "豪华展位"};
    case 6:
        return {"国际会展中心酒店", "锦江之星", "如家快捷酒店"};
    case 7:
        return {"中国银行", "工商银行", "建设银行", "农业银行", "招商银行"};
    case 10:
        return {"参展邀请", "价格洽谈", "合同确认", "催款", "回访"};
    case 11:
        return {"电话", "传真", "电子邮件", "上门拜访", "微信"};
    case 13:
        return {"华东", "华南", "华北", "东南亚", "欧美"};
    case 14:
        return {"会刊广告", "户外广告", "门票广告", "网站广告"};
    case 15:
        return {"新品发布会", "技术交流会", "行业论坛"};
    case 16:
        return {"华展会展服务有限公司", "博览展示工程有限公司"};
    }
    // Reached only for an item without a case above.
    return {};
}

// A fixed algorithm (mt19937 and plain modulo) so that a seed gives the same rows everywhere.
class Rng
{
public:
    // The generator is seeded once; every draw of the run advances this one stream, so inserting
    // or reordering a draw anywhere changes every row after it.
    explicit Rng(quint32 seed) : m_gen(seed) {}
    // A value in 0..n−1; an n of 0 or 1 (or negative) gives 0 without touching the generator, so
    // such calls do not shift the draws that follow.
    int below(int n) { return n <= 1 ? 0 : int(m_gen() % quint32(n)); }
    // Both ends included: range(80, 100) is 80 plus below(21), giving 80 to 100.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(30) is true when below(100) lands on 0–29, that is for 30 of the 100 outcomes.
    bool chance(int percent) { return below(100) < percent; }
    // N is the array's length taken from its type, so this overload accepts only real arrays,
    // never pointers.
    template <class T, size_t N> const T& pick(const T (&a)[N]) { return a[below(int(N))]; }
    QString pick(const QStringList& list)
    {
        // An empty list gives an empty QString and, since below is not called, consumes no draw.
        return list.isEmpty() ? QString() : list.at(below(int(list.size())));
    }
    // A null QVariant instead of empty text, so that an empty list writes NULL rather than an
    // empty string.
    QVariant pickOrNull(const QStringList& list)
    {
        return list.isEmpty() ? QVariant() : QVariant(pick(list));
    }
    // n random decimal digits as text; with leadingZero false the first digit is 1–9, so a phone
    // number or an extension never starts with 0.
    QString digits(int n, bool leadingZero = true)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s.append(QChar(u'0' + ((i == 0 && !leadingZero) ? range(1, 9) : below(10))));
        return s;
    }
    double discount(double amount) // agreed price: 80-100 % of the list price, whole hundreds
    {
        // Rounded to whole hundreds: 9800 at 85 % is 8330, divided by 100 gives 83.3, rounded to
        // 83, times 100 gives 8300.
        return std::round(amount * range(80, 100) / 100.0 / 100.0) * 100.0;
    }

private:
    std::mt19937 m_gen;
};

// Runs sql and collects column 0 of each row, trimmed; blank and NULL values are dropped, so the
// list can be shorter than the row count.
QStringList readNames(db::Connection& conn, const QString& sql)
{
    QStringList out;
    QSqlQuery q = conn.query(sql);
    while (q.next()) {
        const QString s = q.value(0).toString().trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// What the database's RemoveKeyWords makes of a name: the stop words removed, longest first,
// then blanks trimmed; stopWords come sorted longest first.
QString keyNameOf(QString name, const QStringList& stopWords)
{
    // Each stop word is removed everywhere it occurs; longest first matters when one word contains
    // another: were both 有限公司 and 公司 stop words, the whole suffix goes instead of leaving 有限
    // behind.
    for (const QString& w : stopWords)
        name.remove(w);
    return name.trimmed();
}

// The names of one item of T_Code in code order; when name1 is given it receives F_Name1 row for
// row, so index i of both lists describes the same entry.
QStringList codeItem(db::Connection& conn, int item, QStringList* name1 = nullptr)
{
    QStringList names;
    QSqlQuery q = conn.query(
        QStringLiteral("select F_Name, F_Name1 from T_Code where F_Item=%1 order by F_Code")
            .arg(sql::q(QString::number(item))));
    while (q.next()) {
        names << q.value(0).toString().trimmed();
        if (name1)
            *name1 << q.value(1).toString().trimmed();
    }
    // The fallback keeps the list non-empty; name1 is padded with as many empty strings so an
    // index-aligned read such as hotelAddresses.value(h) still finds an entry.
    if (names.isEmpty()) {
        names = fallbackCodes(item);
        if (name1)
            *name1 = QStringList(names.size(), QString());
    }
    return names;
}

// Lower-cases the English text and drops blanks, apostrophes and hyphens: Auto Parts becomes
// autoparts and Agri-Tech becomes agritech, fit for a domain name.
QString slug(const char* en)
{
    QString s = QString::fromUtf8(en).toLower();
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\''));
    s.remove(QLatin1Char('-'));
    return s;
}

// Up to six significant digits with no trailing zeros: 3 gives "3" and 7.5 gives "7.5", so the
// booth size reads like 9米*6米.
QString sizeText(double metres)
{
    return QString::number(metres, 'g', 6);
}

// One row of category; scopes in limits and Alllimits name a group as its code and name joined by
// a hyphen.
struct Group
{
    QString code;
    QString name;
    QString project;
};

// The lookup lists read once per run; every row the generator writes draws its coded values from
// here.
struct Codes
{
    QStringList types, countries, provinces, sources, positions, departments, delReasons;
    QStringList products, regions, payTypes, exhibitionTypes, shellBooths, spaceBooths, hotels,
        hotelAddresses, banks, subjects, ways, adKinds, meetingTypes, rivals;
    // Never empty: ensureGroups adds six groups when the database has none.
    QList<Group> groups;
    QString project;
    // The country name written for a domestic customer, as the country table spells it.
    QString china;
    // A city's Chinese name mapped to the province name as the province table spells it.
    QHash<QString, QString> provinceOfCity;
};

// A demo exhibition: its full name, which service rows refer to, and its first and last day.
struct Exhibition
{
    QString name;
    QDate start;
    QDate end;
};

// Returns the first name readNames yields (the query has no order by), or adds one project and
// returns its name.
QString ensureProject(db::Connection& conn)
{
    const QStringList projects = readNames(conn, QStringLiteral("select F_Name from T_Project"));
    if (!projects.isEmpty())
        return projects.first();
    const QString name = QStringLiteral("展览一部");
    BulkInserter p(conn, QStringLiteral("T_Project"), {QStringLiteral("F_Name")});
    p.add({name});
    p.flush();
    return name;
}

// Demo groups under the first project group, made only when the database has none, so that
// the group tree and the salesmen's scopes have something to show.
QList<Group> ensureGroups(db::Connection& conn, const QString& project)
{
    QList<Group> groups;
    {
        QSqlQuery q =
            conn.query(QStringLiteral("select Code, Name, F_Project from category order by Code"));
        while (q.next())
            groups << Group{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                            q.value(2).toString().trimmed()};
    }
    // Existing groups are used as they are, even those of other projects; ensureUsers later gives
    // scope only over the groups of codes.project.
    if (!groups.isEmpty())
        return groups;
    // 0101–0103 carry 01 as their prefix; each group is written with F_Limitday 0 and the run's
    // project.
    const Group made[] = {{"01", "重点客户", project}, {"0101", "华东区", project},
                          {"0102", "华南区", project}, {"0103", "华北区", project},
                          {"02", "一般客户", project}, {"03", "潜在客户", project}};
    BulkInserter out(conn, QStringLiteral("category"),
                     {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("F_Project"),
                      QStringLiteral("F_Limitday")});
    for (const Group& g : made) {
        out.add({g.code, g.name, g.project, 0});
        groups << g;
    }
    out.flush();
    return groups;
}

// Gathers every lookup list the generator draws from, makes sure a project and groups exist, and
// works out the country and province names customers get.
Codes readCodes(db::Connection& conn)
{
    Codes c;
    // The name column of a lookup table in id order.
    auto names = [&](const char* table) {
        return readNames(
            conn, QStringLiteral("select name from %1 order by id").arg(QLatin1String(table)));
    };
    c.types = names("type");
    c.countries = names("country");
    c.provinces = names("province");
    c.sources = names("custfrom");
    c.positions = names("zw");
    c.departments = names("department");
    c.delReasons = names("Dict_DelReason");
    c.products = codeItem(conn, 1);
    c.payTypes = codeItem(conn, 3);
    c.exhibitionTypes = codeItem(conn, 4);
    // Booth types that name raw space or a custom build go with the larger, priced-by-area
    // booths; the rest with 3 m x 3 m shell-scheme booths.
    for (const QString& type : codeItem(conn, 5)) {
        const bool space =
            type.contains(QStringLiteral("光地")) || type.contains(QStringLiteral("特装"));
        (space ? c.spaceBooths : c.shellBooths) << type;
    }
    // When every booth type falls on one side, both sides share the same list, so a pick from
    // either gives a type.
    if (c.shellBooths.isEmpty())
        c.shellBooths = c.spaceBooths;
    if (c.spaceBooths.isEmpty())
        c.spaceBooths = c.shellBooths;
    // The hotel names, with their addresses filled index for index from F_Name1.
    c.hotels = codeItem(conn, 6, &c.hotelAddresses);
    c.banks = codeItem(conn, 7);
    c.subjects = codeItem(conn, 10);
    c.ways = codeItem(conn, 11);
    c.regions = codeItem(conn, 13);
    c.adKinds = codeItem(conn, 14);
    c.meetingTypes = codeItem(conn, 15);
    c.rivals = codeItem(conn, 16);
    // ensureProject and ensureGroups may insert rows, so readCodes has to run inside the
    // transaction that run() opens before calling it.
    c.project = ensureProject(conn);
    c.groups = ensureGroups(conn, c.project);
    // The loop does not stop at a match, so of several countries starting with 中国 the last in id
    // order wins; with none, the plain 中国 is written.
    for (const QString& country : std::as_const(c.countries)) {
        if (country.startsWith(QStringLiteral("中国")))
            c.china = country;
    }
    if (c.china.isEmpty())
        c.china = QStringLiteral("中国");
    // The first province starting with the short form is taken, e.g. 广东 matches a table entry 广东省;
    // when none matches, the short form itself is written.
    for (const City& city : kCities) {
        const QString shortName = QString::fromUtf8(city.province);
        QString found = shortName;
        for (const QString& p : std::as_const(c.provinces)) {
            if (p.startsWith(shortName)) {
                found = p;
                break;
            }
        }
        c.provinceOfCity.insert(QString::fromUtf8(city.name), found);
    }
    return c;
}

// Adds each demo salesman not yet in admin, copies to him the rights of role 普通用户 and gives him
// scope over every group of the run's project. All five names are returned, existing ones
// included, so owners always come from the same list.
QStringList ensureUsers(db::Connection& conn, const Codes& codes)
{
    const QString role = QStringLiteral("普通用户");
    QStringList users;
    QList<QStringList> rights; // FunctionName, Authority, F_XTProdKind in the role's order
    {
        // The table's key column, when it has one, orders the role's rights so they are copied in
        // the role's own order.
        const QString key = conn.keyColumn(QStringLiteral("T_PartAuthority"));
        QSqlQuery q = conn.query(
            QStringLiteral("select FunctionName, Authority, F_XTProdKind from T_PartAuthority "
                           "where PartName=%1%2")
                .arg(sql::q(role), key.isEmpty() ? QString() : QStringLiteral(" order by ") + key));
        while (q.next())
            rights << QStringList{q.value(0).toString(), q.value(1).toString(),
                                  q.value(2).toString()};
    }
    for (const char* u : kDemoUsers) {
        const QString name = QString::fromUtf8(u);
        users << name;
        // An existing user is left as he is: no rights or scopes are added again, so running the
        // demo twice does not duplicate them.
        if (conn.scalar(QStringLiteral("select count(*) from admin where UserName=%1")
                            .arg(sql::q(name)))
                .toInt() > 0)
            continue;
        BulkInserter admin(conn, QStringLiteral("admin"),
                           {QStringLiteral("UserName"), QStringLiteral("Password"),
                            QStringLiteral("PartName"), QStringLiteral("F_Project"),
                            QStringLiteral("F_ProjectFlag"), QStringLiteral("F_OnlyManaExhibit"),
                            QStringLiteral("Permit"), QStringLiteral("IsUser"),
                            QStringLiteral("Remark")});
        // Empty password, Permit and IsUser set to 1, the project flags 0.
        admin.add({name, QString(), role, codes.project, 0, 0, 1, 1, QStringLiteral("演示业务员")});
        admin.flush();
        // One statement per right: the order of the identity values is the right number.
        for (const QStringList& r : std::as_const(rights)) {
            conn.exec(QStringLiteral("insert into T_UserAuthority "
                                     "(UserName,FunctionName,Authority,F_XTProdKind) "
                                     "values (%1,%2,%3,%4)")
                          .arg(sql::q(name), sql::q(r.at(0)), sql::num(r.at(1).toLongLong()),
                               sql::q(r.at(2))));
        }
        // The same scope rows go into both tables: F_Code holds the user name and F_Name the group
        // as code and name, e.g. 张伟 with 0101-华东区.
        for (const char* table : {"limits", "Alllimits"}) {
            BulkInserter scope(conn, QLatin1String(table),
                               {QStringLiteral("F_Code"), QStringLiteral("F_Name")});
            for (const Group& g : codes.groups) {
                if (g.project == codes.project)
                    scope.add({name, g.code + QLatin1Char('-') + g.name});
            }
            scope.flush();
        }
    }
    return users;
}

// Adds each of the six demo exhibitions not already present by name and returns all six, found or
// added; added is raised by one for each inserted row only.
QList<Exhibition> ensureExhibitions(db::Connection& conn, const Codes& codes,
                                    const QStringList& users, const QDate& today, int* added)
{
    QList<Exhibition> out;
    BulkInserter ins(conn, QStringLiteral("T_Exhibition"),
                     {QStringLiteral("ExhibitionCode"), QStringLiteral("ExhibitionName"),
                      QStringLiteral("YearMonth"), QStringLiteral("ProjectName"),
                      QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                      QStringLiteral("F_Date"), QStringLiteral("F_Type"),
                      QStringLiteral("F_Managers")});
    int i = 0;
    for (const ExhibitionTheme& t : kExhibitions) {
        // Years cycle last year, this year, next year: themes 0 and 3 fall last year, 1 and 4 this
        // year, 2 and 5 next year.
        const int year = today.year() - 1 + i % 3;
        Exhibition e;
        e.name =
            QStringLiteral("%1中国(%2)国际%3博览会")
                .arg(QString::number(year), QString::fromUtf8(t.city), QString::fromUtf8(t.theme));
        // Start days 8, 11, 14, 17, 20 and 23 of the theme's month; each exhibition lasts four
        // days, start to end inclusive.
        e.start = QDate(year, t.month, 8 + i * 3);
        e.end = e.start.addDays(3);
        out << e;
        const bool exists = conn.scalar(QStringLiteral("select count(*) from T_Exhibition "
                                                       "where ExhibitionName=%1")
                                            .arg(sql::q(e.name)))
                                .toInt() > 0;
        if (!exists) {
            // Two consecutive salesmen joined by a full-width comma: theme 0 gets 张伟，李娜 and theme
            // 4 wraps round to 陈静，张伟.
            const QString managers = users.at(i % users.size()) + QStringLiteral("，") +
                                     users.at((i + 1) % users.size());
            // The code is EX, the year and the one-based index in two digits; F_Date is set 200
            // days before the start.
            ins.add({QStringLiteral("EX%1%2").arg(QString::number(year),
                                                  QString::number(i + 1).rightJustified(2, u'0')),
                     e.name, e.start.toString(QStringLiteral("yyyy-MM")), codes.project, e.start,
                     e.end, e.start.addDays(-200),
                     codes.exhibitionTypes.at(i % codes.exhibitionTypes.size()), managers});
            ++*added;
        }
        ++i;
    }
    ins.flush();
    // Flushed even when nothing was added; the returned list is what later customers' interests
    // and service rows choose from.
    return out;
}

// Sends COPY statements on a thread of its own while the generator makes the next rows: on
// two cores the server parses one chunk while the program writes the next. Only this thread
// uses the connection between the first send() and finish().
class CopyChannel
{
public:
    // The channel does not own pg; the connection must stay open until finish() or destruction has
    // joined the worker.
    explicit CopyChannel(PGconn* pg) : m_pg(pg) {}
    CopyChannel(const CopyChannel&) = delete;
    CopyChannel& operator=(const CopyChannel&) = delete;
    // Unsent chunks are dropped and the worker is joined, so the connection is idle again before
    // the caller's transaction object rolls back.
    ~CopyChannel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.clear(); // left by a failure: the transaction rolls back anyway
        }
        stop();
    }

    // Queues one COPY statement with its rows; throws the error of an earlier one.
    void send(const QByteArray& statement, const QByteArray& rows)
    {
        std::unique_lock lock(m_mutex);
        // The worker starts on the first send, so a load that writes nothing never starts a
        // thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { work(); });
        // Back-pressure: the caller waits while three chunks are queued, so at most three waiting
        // chunks and one being sent are held in memory at once.
        m_changed.wait(lock, [&] { return m_queue.size() < 3 || !m_error.isEmpty(); });
        // An error seen by the worker is thrown on the next send, with the failing statement, so
        // the generator stops instead of building rows that will never be stored.
        if (!m_error.isEmpty())
            throw db::DbError(m_error, m_failed);
        m_queue.push_back({statement, rows});
        m_changed.notify_all();
    }

    // Waits until every queued statement has run; the connection is the caller's again.
    void finish()
    {
        // stop() joins the worker only after it has emptied the queue, so every chunk sent before
        // finish() has been run or discarded after an error.
        stop();
        if (!m_error.isEmpty())
            throw db::DbError(m_error, m_failed);
    }

private:
    struct Chunk
    {
        QByteArray statement;
        QByteArray rows;
    };

    // m_closing is set under the lock before notifying, so the worker cannot miss the wake-up; it
    // keeps taking chunks until the queue is empty and only then returns.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void work()
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(m_mutex);
                // Wakes for a new chunk or for closing; a closing worker still drains what is
                // queued.
                m_changed.wait(lock, [&] { return !m_queue.empty() || m_closing; });
                if (m_queue.empty())
                    return;
                // The chunk is copied out and popped under the lock, and the COPY runs with the
                // lock released, so send() can queue the next chunk meanwhile.
                chunk = m_queue.front();
                m_queue.pop_front();
            }
            const QString error = copy(chunk);
            std::lock_guard lock(m_mutex);
            // Only the first error and its statement are kept; they become the text and the failed
            // statement of the DbError thrown later.
            if (!error.isEmpty() && m_error.isEmpty()) {
                m_error = error;
                m_failed = QString::fromUtf8(chunk.statement);
                m_queue.clear(); // the transaction is lost; the rest would fail too
            }
            // Wakes a sender blocked on a full queue, or one that should now see the error.
            m_changed.notify_all();
        }
    }

    // Returns empty text on success, else the server's message, trimmed.
    QString copy(const Chunk& chunk)
    {
        // A COPY FROM STDIN that the server accepts answers PGRES_COPY_IN and waits for data; any
        // other status, e.g. an unknown column, means the statement failed.
        PGresult* r = PQexec(m_pg, chunk.statement.constData());
        const bool started = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!started)
            return QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        // PQputCopyData and PQputCopyEnd return 1 when the data was queued; a null error message
        // to PQputCopyEnd ends the copy normally rather than cancelling it.
        const bool sent =
            PQputCopyData(m_pg, chunk.rows.constData(), int(chunk.rows.size())) == 1 &&
            PQputCopyEnd(m_pg, nullptr) == 1;
        QString error = sent ? QString() : QString::fromUtf8(PQerrorMessage(m_pg));
        // Every result must be read, even after a failure, before the next statement.
        while ((r = PQgetResult(m_pg)) != nullptr) {
            // The copy's final result tells whether the server took the rows; the first failure
            // found is kept.
            if (PQresultStatus(r) != PGRES_COMMAND_OK && error.isEmpty())
                error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
        }
        return error.trimmed();
    }

    PGconn* m_pg;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_queue;
    // Set by stop() and never cleared.
    bool m_closing = false;
    QString m_error;
    // The text of the COPY statement whose rows failed.
    QString m_failed;
};

// Where the demo's rows go. SQLite takes multi-row INSERT statements; PostgreSQL takes COPY in
// text format, several megabytes per statement, which the server parses far faster than
// INSERT. Rows keep their order within a table, so identity keys follow the generation order.
class RowSink
{
public:
    // channel: where PostgreSQL's rows go; null on SQLite. keyColumn: an identity column the
    // rows take their keys in from the program on PostgreSQL, so that rows written beside them
    // can name them; add() returns the key (0 on SQLite, where the table gives it).
    RowSink(db::Connection& conn, CopyChannel* channel, const QString& table, QStringList columns,
            const QString& keyColumn = {})
        : m_conn(conn), m_channel(channel), m_table(table)
    {
        // SQLite: everything is handed to a BulkInserter, the key column is ignored and add()
        // returns 0, the table giving the key.
        if (!channel) {
            m_insert = std::make_unique<BulkInserter>(conn, table, columns);
            return;
        }
        if (!keyColumn.isEmpty()) {
            // The identity's next value and those after it are this load's; the sequence is
            // moved past the last one at the end.
            m_sequence = QStringLiteral("pg_get_serial_sequence(%1,%2)")
                             .arg(sql::q(table.toLower()), sql::q(keyColumn.toLower()));
            // The first key is the sequence's next value: if it gives 501 and three rows follow,
            // they get 501, 502 and 503, and finishKeys sets the sequence to 503.
            m_nextKey =
                conn.scalar(QStringLiteral("select nextval(%1)").arg(m_sequence)).toLongLong();
            // The key becomes the first column of each COPY line.
            columns.prepend(keyColumn);
        }
        QStringList quoted;
        // Resolves the names to the catalogue's spelling and column kinds, in the order given; a
        // column the table lacks throws DbError.
        for (const TableColumn& c : namedColumns(conn, table, columns)) {
            quoted << c.quoted;
            m_kinds << c.kind;
        }
        // Text-format COPY: tab-separated fields, one line per row, \N for NULL.
        m_copy = QStringLiteral("copy %1 (%2) from stdin")
                     .arg(table, quoted.join(QLatin1Char(',')))
                     .toUtf8();
    }
    RowSink(const RowSink&) = delete;
    RowSink& operator=(const RowSink&) = delete;

    qint64 add(const QVariantList& row)
    {
        if (m_insert) {
            m_insert->add(row);
            return 0;
        }
        // Each row takes the next key in generation order, so keys follow the order rows are
        // added.
        const qint64 key = m_sequence.isEmpty() ? 0 : m_nextKey++;
        const qsizetype first = key ? 1 : 0;
        // The values must match the columns one for one; a mismatch throws before anything of the
        // row is buffered.
        if (row.size() + first != m_kinds.size())
            throw db::DbError(QStringLiteral("表 %1: 一行有 %2 个值，应为 %3 个")
                                  .arg(m_table, QString::number(row.size() + first),
                                       QString::number(m_kinds.size())));
        if (key)
            m_buffer.append(QByteArray::number(key)).append('\t');
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                m_buffer.append('\t');
            // With a key the kinds list is one longer than the row, so value i takes the kind at i
            // + 1.
            appendCopyField(m_buffer, m_kinds.at(i + first), row.at(i));
        }
        m_buffer.append('\n');
        // At about 4 MiB the text goes to the channel; that call can block while the worker is
        // behind.
        if (m_buffer.size() >= 4 * 1024 * 1024)
            flush();
        return key;
    }

    // Moves the identity past the keys handed out; call after the channel's finish().
    void finishKeys()
    {
        // setval with the last key handed out makes the next nextval give the one after; with no
        // rows added it gives the unused key back, e.g. nextval 501 gives setval 500.
        if (!m_sequence.isEmpty())
            m_conn.query(
                QStringLiteral("select setval(%1,%2)").arg(m_sequence, sql::num(m_nextKey - 1)));
    }

    const QString& table() const { return m_table; }

    // Hands what is pending on; call before the channel's finish().
    void flush()
    {
        if (m_insert) {
            m_insert->flush();
            return;
        }
        if (m_buffer.isEmpty())
            return;
        m_channel->send(m_copy, m_buffer);
        // Assigning an empty array lets the buffer start over rather than growing on after a send.
        m_buffer = QByteArray();
    }

private:
    // One field of COPY's text format: \N for NULL, backslash, tab, newline and carriage
    // return escaped. Values become the text their INSERT literal would hold, so both paths
    // store the same rows; empty text in a numeric or date column is NULL there too.
    static void appendCopyField(QByteArray& out, ValueKind kind, const QVariant& v)
    {
        // Both an invalid and a null QVariant become \N.
        if (!v.isValid() || v.isNull()) {
            out.append("\\N");
            return;
        }
        switch (v.metaType().id()) {
        // Booleans as 1 and 0, the same digits the code writes as ints elsewhere.
        case QMetaType::Bool:
            out.append(v.toBool() ? '1' : '0');
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            out.append(QByteArray::number(v.toLongLong()));
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            // Through sql::num, so a double reads the same in the COPY text as in an INSERT
            // literal.
            out.append(sql::num(v.toDouble()).toLatin1());
            return;
        case QMetaType::QDate:
            // An invalid date is stored as NULL rather than as empty text the server would refuse.
            if (!v.toDate().isValid())
                out.append("\\N");
            else
                out.append(v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1());
            return;
        // By the column's kind: 15:00 into a Time column gives 15:00:00, midnight into a Date
        // column gives only the date, and otherwise a timestamp, with .zzz only when milliseconds
        // are not zero.
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid())
                out.append("\\N");
            else if (kind == ValueKind::Time)
                out.append(dt.time().toString(QStringLiteral("hh:mm:ss")).toLatin1());
            else if (kind == ValueKind::Date && dt.time() == QTime(0, 0))
                out.append(dt.date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1());
            else
                out.append(dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                        : QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                               .toLatin1());
            return;
        }
        case QMetaType::QTime:
            out.append(v.toTime().toString(QStringLiteral("hh:mm:ss")).toLatin1());
            return;
        default:
            break;
        }
        // Anything else goes as its text; this is where QString values land.
        QString text = v.toString();
        // In every non-text column blank text is NULL: " " into an integer column gives \N, while
        // a Text column keeps " ".
        if (kind != ValueKind::Text && kind != ValueKind::Blob) {
            text = text.trimmed();
            if (text.isEmpty()) {
                out.append("\\N");
                return;
            }
        }
        appendEscaped(out, text.toUtf8());
    }

    // Works byte by byte: every byte of a multibyte UTF-8 character is 0x80 or above and never
    // equals one of the four escaped ASCII bytes, so Chinese text passes unchanged.
    static void appendEscaped(QByteArray& out, const QByteArray& utf8)
    {
        for (const char ch : utf8) {
            switch (ch) {
            case '\\':
                out.append("\\\\");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                out.append(ch);
            }
        }
    }

    db::Connection& m_conn;
    // Null on SQLite; not owned.
    CopyChannel* m_channel;
    QString m_table;
    QString m_sequence; // of the key column the program fills; empty when the table does
    qint64 m_nextKey = 0;
    // Set only on SQLite; then the PostgreSQL members below stay empty.
    std::unique_ptr<BulkInserter> m_insert; // SQLite
    QByteArray m_copy;                      // PostgreSQL: the COPY statement
    // One kind per COPY column, key column included.
    QList<ValueKind> m_kinds;
    QByteArray m_buffer;
};

// Drops (create = false) or makes again the indexes of the tables a demo fills. The substring
// indexes of SQLite are kept by triggers and stay.
void rebuildIndexes(db::Connection& conn, bool create)
{
    // Table names are compared in lower case, so an index definition may spell its table in any
    // case.
    const QStringList filled{QStringLiteral("custom"), QStringLiteral("contact"),
                             QStringLiteral("t_schedule")};
    // Plain indexes of the filled tables, on either engine; dropping uses if exists, so a missing
    // index is no error.
    for (const IndexDef& ix : schemaIndexes())
        if (filled.contains(ix.table.toLower()))
            conn.exec(create ? createIndexSql(ix)
                             : QStringLiteral("drop index if exists %1").arg(ix.name));
    // SQLite stops here; the substring indexes below are handled only on PostgreSQL.
    if (conn.isSqlite())
        return;
    // Dropped by their PostgreSQL index name; building one again may take several statements, each
    // run in turn.
    for (const SubstringIndexDef& ix : substringIndexes())
        if (filled.contains(ix.table.toLower())) {
            if (create)
                for (const QString& statement : createSubstringIndexSql(ix, conn.engine()))
                    conn.exec(statement);
            else
                conn.exec(QStringLiteral("drop index if exists %1").arg(ix.pgIndex));
        }
}

// On PostgreSQL the load does what these row triggers would: the rows carry F_AwokeDue, and
// the two-character runs of the new names go in as rows of their own beside the names. Run per
// row, the triggers cost several times the rows' own load. Only triggers found are switched
// off, for the load's transaction. A large load also drops the runs' primary keys, built once
// at the end: kept up run by run they cost several times the runs themselves.
class TriggersReplaced
{
public:
    TriggersReplaced(db::Connection& conn, bool bulk) : m_conn(conn)
    {
        // On SQLite nothing is switched off and runs() returns null for every table, so no run
        // sink is made.
        if (conn.isSqlite())
            return;
        // The trigger of each substring index bears its run table's name in lower case, paired
        // with the table it sits on.
        QList<QPair<QString, QString>> known{
            {QStringLiteral("T_Schedule"), QStringLiteral("tr_schedule_awokedue")}};
        for (const SubstringIndexDef& ix : substringIndexes())
            if (!ix.bigramTable.isEmpty())
                known.append({ix.table, ix.bigramTable.toLower()});
        for (const auto& [table, trigger] : std::as_const(known)) {
            // Internal triggers, such as those behind foreign keys, are not counted, so only a
            // user trigger by that name is disabled.
            const bool exists =
                conn.scalar(QStringLiteral("select count(*) from pg_trigger where tgrelid=%1::"
                                           "regclass and tgname=%2 and not tgisinternal")
                                .arg(sql::q(table.toLower()), sql::q(trigger)))
                    .toInt() > 0;
            if (!exists)
                continue;
            conn.exec(QStringLiteral("alter table %1 disable trigger %2").arg(table, trigger));
            m_disabled.append({table, trigger});
        }
        // Only where the trigger was actually disabled does the load write the runs itself;
        // elsewhere runs() stays null and the trigger writes them, so nothing is written twice.
        for (const SubstringIndexDef& ix : substringIndexes()) {
            if (!m_disabled.contains(QPair<QString, QString>(ix.table, ix.bigramTable.toLower())))
                continue;
            m_runs.insert(ix.table.toLower(), &ix);
            if (!bulk)
                continue;
            // The run table's primary key, if it has one; its definition text is kept so finish()
            // can add it back exactly as it was.
            QSqlQuery q = conn.query(
                QStringLiteral("select conname, pg_get_constraintdef(oid) from pg_constraint "
                               "where conrelid=%1::regclass and contype='p'")
                    .arg(sql::q(ix.bigramTable.toLower())));
            if (q.next()) {
                m_keys.append({ix.bigramTable, q.value(0).toString(), q.value(1).toString()});
                conn.exec(QStringLiteral("alter table %1 drop constraint %2")
                              .arg(ix.bigramTable, m_keys.last().name));
            }
        }
    }

    // The two-character runs of a table's names the load writes; null when its trigger still
    // writes them.
    const SubstringIndexDef* runs(const QString& table) const
    {
        // Null for any table not in the map, QHash::value giving a default pointer.
        return m_runs.value(table.toLower());
    }

    // Builds the dropped keys and switches the triggers on again; call once every row is in.
    void finish()
    {
        // Keys are added back first, while the triggers are still off, then the triggers are
        // switched on again.
        for (const Key& k : std::as_const(m_keys))
            m_conn.exec(
                QStringLiteral("alter table %1 add constraint %2 %3").arg(k.table, k.name, k.def));
        for (const auto& [table, trigger] : std::as_const(m_disabled))
            m_conn.exec(QStringLiteral("alter table %1 enable trigger %2").arg(table, trigger));
        // Cleared so that a second call does nothing.
        m_keys.clear();
        m_disabled.clear();
    }

private:
    struct Key
    {
        QString table, name, def;
    };
    db::Connection& m_conn;
    QList<QPair<QString, QString>> m_disabled;       // table, trigger
    QHash<QString, const SubstringIndexDef*> m_runs; // by lower-case table name
    QList<Key> m_keys;
};

// The distinct two-character runs of a text as the runs' trigger makes them: lower-cased,
// counted in characters.
QStringList runsOf(const QString& text)
{
    // Counted in code points, so a character outside the basic plane is one character, not two.
    const QList<uint> chars = text.toLower().toUcs4();
    QStringList runs;
    // Adjacent pairs in first-seen order without repeats: 华信机械 gives 华信, 信机 and 机械; a text of
    // fewer than two characters gives none.
    for (qsizetype i = 0; i + 1 < chars.size(); ++i) {
        const QString run = QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[i]), 2);
        if (!runs.contains(run))
            runs << run;
    }
    return runs;
}

// Minutes past midnight: 510 gives 08:30 and 1050 gives 17:30.
QDateTime atTime(const QDate& d, int minutesOfDay)
{
    return QDateTime(d, QTime(minutesOfDay / 60, minutesOfDay % 60));
}

// Writes the demo for one run; run() sets everything up and then writeCustomer writes one customer
// after another, each with its own contacts, records and service rows.
class Generator
{
public:
    // now is read once from Clock, so every row of the run shares one current moment and one
    // today; options is kept by reference and must outlive run().
    Generator(db::Connection& conn, const DemoOptions& options)
        : m_conn(conn), m_options(options), m_rng(options.seed), m_now(Clock::instance().now()),
          m_today(m_now.date())
    {
    }

    DemoSummary run();

private:
    // What writeCustomer settles for one customer before writing it; writeServices reads it back
    // for that customer's service rows.
    struct Customer
    {
        qint64 code = 0;
        QString company;
        QString keyName; // as RemoveKeyWords makes it, written in the same pass
        QString english;
        const City* city = nullptr;
        QString address;
        QString engAddress;
        QString postcode;
        QString tel;
        QString fax;
        QString domain;
        QString owner;
        QString good;
        QString industry;
        QDate entered;
        // In writing order; the first one is the main contact, with Main set to 1.
        QStringList contacts;
        QStringList positions;
        QString mainContact;
    };

    void writeCustomer(qint64 code, RowSink& custom, RowSink& contact, RowSink& schedule);
    // The customer editor refuses to save a customer whose telephone, fax, address, web
    // address, e-mail or name is another's; the demo's customers are all saveable unchanged.
    void readTakenValues();
    // Draws until make() gives a value that is not taken yet in `taken`, then takes it. The
    // draws come from the seeded generator, so a seed still gives the same rows.
    template <class Make> QString unique(QSet<QString>& taken, Make make)
    {
        // After 1000 tries the last draw is taken even if already taken; values are compared and
        // stored in lower case.
        QString v = make();
        for (int tries = 0; taken.contains(v.toLower()) && tries < 1000; ++tries)
            v = make();
        taken.insert(v.toLower());
        return v;
    }
    QDateTime followUp();
    void writeServices(const Customer& c);
    QString personName(const Pair** surname = nullptr, const Pair** given = nullptr);
    // Area code, a hyphen and eight digits starting 1–9, e.g. 0755- followed by eight digits for
    // Shenzhen.
    QString phone(const City& city)
    {
        return QString::fromUtf8(city.area) + QLatin1Char('-') + m_rng.digits(8, false);
    }

    db::Connection& m_conn;
    const DemoOptions& m_options;
    Rng m_rng;
    QDateTime m_now;
    QDate m_today;
    Codes m_codes;
    QStringList m_users;
    QList<Exhibition> m_exhibitions;
    // Index p holds the customer with code firstCode + p, which is how a branch names its parent.
    QStringList m_companies; // of this run, for branch companies
    QStringList m_stopWords; // T_KeyWords, longest first
    // Values already stored in Custom plus those this run has written, all lower case.
    QSet<QString> m_tels, m_faxes, m_addresses, m_keyNames, m_companyNames; // lower case
    QString m_admin;    // the first super administrator, who logs in first on a new install
    int m_dueToday = 0; // reminders made due earlier today so far
    DemoSummary m_summary;
    // Null unless TriggersReplaced took over writing the runs of that table.
    std::unique_ptr<RowSink> m_customRuns, m_contactRuns; // two-character runs of the names
    std::unique_ptr<RowSink> m_exhibit, m_huikan, m_person, m_communion, m_tool, m_build, m_hotel,
        m_other, m_finance;
};

// The optional outputs return the drawn entries, so the caller can build the e-mail from their
// English forms.
QString Generator::personName(const Pair** surname, const Pair** given)
{
    const Pair& s = m_rng.pick(kSurnames);
    const Pair& g = m_rng.pick(kGivenNames);
    if (surname)
        *surname = &s;
    if (given)
        *given = &g;
    return QString::fromUtf8(s.zh) + QString::fromUtf8(g.zh);
}

DemoSummary Generator::run()
{
    // Checked before the transaction opens, so a database of another version gets no rows at all.
    const int version = schemaVersion(m_conn);
    if (version != currentSchemaVersion())
        throw db::DbError(
            QStringLiteral("数据库结构版本是 %1，本程序需要版本 %2：请先运行 crmdb init 或 "
                           "crmdb migrate")
                .arg(QString::number(version), QString::number(currentSchemaVersion())));
    db::Transaction tx(m_conn);
    // Order matters: users need the project and groups from readCodes, exhibitions need the users
    // as managers, and the taken values are read once the demo users exist.
    m_codes = readCodes(m_conn);
    m_users = ensureUsers(m_conn, m_codes);
    m_summary.users = m_users;
    m_exhibitions = ensureExhibitions(m_conn, m_codes, m_users, m_today, &m_summary.exhibitions);
    readTakenValues();
    // A negative count writes nothing.
    const int n = qMax(0, m_options.customers);
    // Customer i gets code base + i; with no customers base is one past the highest code, only for
    // the summary.
    const qint64 base =
        n > 0 ? db::allocateKey(m_conn, db::KeySpace::customerCode(), n)
              : m_conn.scalar(QStringLiteral("select coalesce(max(CustCode),0)+1 from Custom"))
                    .toLongLong();
    m_summary.firstCode = base;

    // Declared after the transaction, so that a failure stops the sending thread before the
    // transaction rolls back on the same connection.
    std::unique_ptr<CopyChannel> channel;
    if (!m_conn.isSqlite())
        channel = std::make_unique<CopyChannel>(m_conn.postgresHandle());
    // Column-name lists from plain C strings.
    auto cols = [](std::initializer_list<const char*> names) {
        QStringList l;
        for (const char* n : names)
            l << QLatin1String(n);
        return l;
    };
    // A large register loads faster into bare tables, its indexes built once afterwards.
    const bool bulk = n >= qMax(1, m_options.bulkFrom);
    // Indexes are dropped before the triggers are switched off, and built again after they are
    // switched back on.
    if (bulk)
        rebuildIndexes(m_conn, false);
    TriggersReplaced triggers(m_conn, bulk);
    const SubstringIndexDef* customRuns = triggers.runs(QStringLiteral("Custom"));
    const SubstringIndexDef* contactRuns = triggers.runs(QStringLiteral("Contact"));
    const QStringList runColumns{QStringLiteral("F_Token"), QStringLiteral("F_Key")};
    // Run rows carry the token and the key of the name's row, so they need the program-given key
    // of the customer or contact.
    if (customRuns)
        m_customRuns =
            std::make_unique<RowSink>(m_conn, channel.get(), customRuns->bigramTable, runColumns);
    if (contactRuns)
        m_contactRuns =
            std::make_unique<RowSink>(m_conn, channel.get(), contactRuns->bigramTable, runColumns);
    // writeCustomer's values must follow these names in this order; on PostgreSQL a row of the
    // wrong length throws.
    RowSink custom(m_conn, channel.get(), QStringLiteral("Custom"),
                   cols({"CustCode",      "Company",   "F_Name1",      "CustType",
                         "Category",      "F_Project", "Country",      "Province",
                         "City",          "Address",   "F_EngAddress", "PostCode",
                         "Tel",           "Fax",       "Email",        "Url",
                         "Income",        "From",      "F_Good",       "F_MarketArea",
                         "F_ExhibitName", "Introduce", "F_Mem",        "Primary_Contact",
                         "F_User",        "F_User1",   "F_InputName",  "Date",
                         "F_Time",        "F_date1",   "F_Time1",      "F_Custkind",
                         "F_Flag",        "FCustCode", "FCompany",     "F_Repeat",
                         "Trash",         "Reason",    "F_Keyname"}),
                   customRuns ? customRuns->key : QString());
    RowSink contact(
        m_conn, channel.get(), QStringLiteral("Contact"),
        cols({"CustCode", "Company", "Name", "Main", "Position", "Department", "Tel", "Mobile",
              "HomeTel", "Fax", "Email", "Address", "PostCode", "Introduce", "Birthday", "F_User"}),
        contactRuns ? contactRuns->key : QString());
    // No key column: T_Schedule's identity fills itself in both paths, and nothing else refers to
    // a record.
    RowSink schedule(m_conn, channel.get(), QStringLiteral("T_Schedule"),
                     cols({"CustCode", "Company", "Subject", "Type", "Contact", "StartDate",
                           "F_StartTime", "Memo", "F_User", "Awoke", "AwokeDate", "F_AwokeTime",
                           "F_AwokeBefore", "F_AwokeDone", "F_AwokeDue"}));
    // Members, not locals, because writeServices writes to them.
    m_exhibit = std::make_unique<RowSink>(
        m_conn, channel.get(), QStringLiteral("T_Exhibit"),
        cols({"F_CustCode",   "F_ExhibitName", "F_ShowCode",  "F_Floor",      "F_ShowType",
              "F_Standard1",  "F_Standard2",   "F_Standard",  "F_Area",       "F_Num",
              "F_Price1",     "F_Price2",      "F_Board",     "F_BoardCount", "F_AdvKind",
              "F_AdvContent", "F_AdvPrice",    "F_Check1",    "F_Date",       "F_Check2",
              "F_Date1",      "F_IsRival",     "F_RivalName", "F_Mem"}));
    m_huikan = std::make_unique<RowSink>(
        m_conn, channel.get(), QStringLiteral("T_HuiKan"),
        cols({"F_CustCode", "F_ExhibitName", "F_Name", "F_BanMian", "F_Standard", "F_Price1",
              "F_Price2", "F_EngName", "F_EngAddress", "F_Tel", "F_Fax", "F_Contact", "F_Position",
              "F_Good", "F_Introduce", "F_Mem"}));
    m_person =
        std::make_unique<RowSink>(m_conn, channel.get(), QStringLiteral("T_Person"),
                                  cols({"F_CustCode", "F_ExhibitName", "F_Num", "F_Price1",
                                        "F_Price2", "F_GivePrice", "F_TotalPrice", "F_Mem"}));
    m_communion = std::make_unique<RowSink>(
        m_conn, channel.get(), QStringLiteral("T_Communion"),
        cols({"F_CustCode", "F_ExhibitName", "F_Name", "F_Type", "F_Field", "F_Date", "F_Time1",
              "F_Time2", "F_Num", "F_Area", "F_Price1", "F_Price2", "F_TalkMan", "F_Duty",
              "F_Topic", "F_Mem"}));
    m_tool =
        std::make_unique<RowSink>(m_conn, channel.get(), QStringLiteral("T_ExhibitTool"),
                                  cols({"F_CustCode", "F_ExhibitName", "F_ToolCode", "F_ToolName",
                                        "F_Num", "F_Price1", "F_Price2", "F_Mem"}));
    m_build = std::make_unique<RowSink>(
        m_conn, channel.get(), QStringLiteral("T_Build"),
        cols({"F_CustCode", "F_ExhibitName", "F_BuildItem", "F_Price", "F_BuildMemo"}));
    m_hotel = std::make_unique<RowSink>(
        m_conn, channel.get(), QStringLiteral("T_Hotel"),
        cols({"F_CustCode", "F_ExhibitName", "F_HotelName", "F_Address", "F_Date", "F_Date1",
              "F_Num", "F_Price1", "F_Price2", "F_Persons", "F_Rooms", "F_Mem"}));
    m_other =
        std::make_unique<RowSink>(m_conn, channel.get(), QStringLiteral("T_OtherConfirm"),
                                  cols({"F_CustCode", "F_ExhibitName", "F_SpendItem", "F_Price",
                                        "F_Num", "F_TotalPrice", "F_InputName", "F_Mem"}));
    m_finance = std::make_unique<RowSink>(
        m_conn, channel.get(), QStringLiteral("T_Finance"),
        cols({"F_CustCode", "F_ExhibitName", "F_TotalPrice",  "F_Price1",   "F_Price1_1",
              "F_Price1_2", "F_Price1_3",    "F_Price1_4",    "F_Price1_5", "F_Date1",
              "F_Date1_2",  "F_Date1_3",     "F_Date1_4",     "F_Date1_5",  "F_Price2",
              "F_Price3",   "F_Num",         "F_PayType",     "F_Bank",     "F_Check1",
              "F_Date2",    "F_FaPiaoCode",  "F_QianShouRen", "F_Mem"}));

    // Reports every 5 %: with 200 customers the first prints 0 %, then customer 10 gives 5 %,
    // customer 20 gives 10 %, and so on.
    int lastPercent = -5;
    for (int i = 0; i < n; ++i) {
        writeCustomer(base + i, custom, contact, schedule);
        const int percent = int(qint64(i + 1) * 100 / n);
        if (m_options.progress && percent >= lastPercent + 5) {
            lastPercent = percent - percent % 5;
            m_options.progress(percent, QStringLiteral("客户"));
        }
    }
    // Every sink hands its last rows on; the run sinks are null when their trigger still writes
    // the runs.
    for (RowSink* b :
         {&custom, &contact, &schedule, m_exhibit.get(), m_huikan.get(), m_person.get(),
          m_communion.get(), m_tool.get(), m_build.get(), m_hotel.get(), m_other.get(),
          m_finance.get(), m_customRuns.get(), m_contactRuns.get()})
        if (b)
            b->flush();
    // finishKeys uses the connection, which belongs to the worker until finish() returns.
    if (channel)
        channel->finish();
    custom.finishKeys();
    contact.finishKeys();
    // The keys and indexes built at the end, the trigram (GIN) ones above all, build several
    // times faster with room to sort in memory.
    if (bulk && !m_conn.isSqlite())
        m_conn.exec(QStringLiteral("set local maintenance_work_mem='1GB'"));
    // After every row is in and before the indexes, so the dropped keys are rebuilt on the full
    // tables.
    triggers.finish();
    if (bulk)
        rebuildIndexes(m_conn, true);
    // The analyze statements below run after the commit, outside the transaction.
    tx.commit();
    // The planner knows nothing of a table filled in one go until it is analysed; without it
    // the first searches of a new demo database on PostgreSQL scan whole tables. SQLite's own
    // statistics come from analyze as well. Only the tables written: the whole database
    // would take the server's catalogue too.
    for (RowSink* b : {&custom, &contact, &schedule, m_exhibit.get(), m_huikan.get(),
                       m_person.get(), m_communion.get(), m_tool.get(), m_build.get(),
                       m_hotel.get(), m_other.get(), m_finance.get()})
        m_conn.exec(QStringLiteral("analyze ") + b->table());
    m_summary.customers = n;
    return m_summary;
}

void Generator::readTakenValues()
{
    // Stop words from T_KeyWords, used by keyNameOf.
    m_stopWords = readNames(m_conn, QStringLiteral("select F_Name from T_KeyWords"));
    // Longest first; stable, so words of equal length keep the table's order.
    std::stable_sort(m_stopWords.begin(), m_stopWords.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const struct
    {
        const char* column;
        QSet<QString>* taken;
    } columns[] = {{"Tel", &m_tels},
                   {"Fax", &m_faxes},
                   {"Address", &m_addresses},
                   {"F_Keyname", &m_keyNames},
                   {"Company", &m_companyNames}};
    // Each customer column the editor keeps unique, lower-cased, so the demo avoids values already
    // stored in any case.
    for (const auto& c : columns)
        for (const QString& v : readNames(
                 m_conn,
                 QStringLiteral("select distinct %1 from Custom").arg(QLatin1String(c.column))))
            c.taken->insert(v.toLower());
    // The first super administrator by UserID; empty when there is none, and then no reminders go
    // to an administrator.
    const QStringList admins = readNames(
        m_conn, QStringLiteral("select UserName from admin where PartName=%1 order by UserID")
                    .arg(sql::q(QStringLiteral("超级管理员"))));
    m_admin = admins.value(0);
}

// Follow-ups from three days ago to a week ahead, on the half hour, so that a fresh demo
// always has reminders due and coming; the first few fall earlier today (later today just
// after midnight), so there are always some due today.
QDateTime Generator::followUp()
{
    // The current half hour: 14:47 gives 14:30 and 14:12 gives 14:00.
    const QDateTime base(m_today, QTime(m_now.time().hour(), m_now.time().minute() < 30 ? 0 : 30));
    // The first six reminders of the run fall due today.
    if (m_dueToday < 6) {
        ++m_dueToday;
        const QDateTime earlier = base.addSecs(-qint64(m_rng.range(0, 8)) * 1800);
        // Up to four hours back; if that crosses midnight, e.g. 02:00 minus three hours, a time 30
        // minutes to four hours ahead is taken instead.
        return earlier.date() == m_today ? earlier : base.addSecs(qint64(m_rng.range(1, 8)) * 1800);
    }
    // Between 144 half hours back and 336 ahead, that is from three days before to seven days
    // after the base.
    return base.addSecs(qint64(m_rng.range(-3 * 48, 7 * 48)) * 1800);
}

void Generator::writeCustomer(qint64 code, RowSink& custom, RowSink& contact, RowSink& schedule)
{
    Customer c;
    c.code = code;
    // Most trade names join two words, so that a 100,000-customer register holds few
    // namesakes; a name whose key name is taken already is drawn again.
    const City* cityPick = nullptr;
    const Pair* industryPick = nullptr;
    const Pair* firstPick = nullptr;
    // Redrawn while the key name or the company name is taken; from the thousandth try on, the
    // draw is taken as it stands.
    for (int tries = 0;; ++tries) {
        const City& city = m_rng.pick(kCities);
        const Pair& first = m_rng.pick(kWords);
        const Pair* second = m_rng.chance(95) ? &m_rng.pick(kWords) : nullptr;
        // Both picks return references into kWords, so equal addresses mean the same word was
        // drawn twice.
        if (second == &first)
            second = nullptr;
        const QString wordZh =
            QString::fromUtf8(first.zh) + (second ? QString::fromUtf8(second->zh) : QString());
        const QString wordEn =
            QString::fromUtf8(first.en) +
            (second ? QLatin1Char(' ') + QString::fromUtf8(second->en) : QString());
        const Pair& industry = m_rng.pick(kIndustries);
        // Walks the weights as described at kSuffixes.
        int w = m_rng.below(100);
        const Suffix* suffix = &kSuffixes[0];
        for (const Suffix& s : kSuffixes) {
            if (w < s.weight) {
                suffix = &s;
                break;
            }
            w -= s.weight;
        }
        c.company = QString::fromUtf8(city.name) + wordZh + QString::fromUtf8(industry.zh) +
                    QString::fromUtf8(suffix->zh);
        c.keyName = keyNameOf(c.company, m_stopWords);
        const QString key = c.keyName.toLower();
        if (tries < 1000 &&
            (m_keyNames.contains(key) || m_companyNames.contains(c.company.toLower())))
            continue;
        m_keyNames.insert(key);
        m_companyNames.insert(c.company.toLower());
        // e.g. Shenzhen Huaxin Hongda Electronics Co., Ltd., city, words, industry and suffix in
        // the order of the Chinese name.
        c.english = QStringLiteral("%1 %2 %3 %4")
                        .arg(QString::fromUtf8(city.en), wordEn, QString::fromUtf8(industry.en),
                             QString::fromUtf8(suffix->en));
        // The draws live only inside the loop, so the accepted ones are kept through pointers into
        // the static tables.
        cityPick = &city;
        industryPick = &industry;
        firstPick = &first;
        break;
    }
    const City& city = *cityPick;
    const Pair& industry = *industryPick;
    const Pair& first = *firstPick;
    c.city = &city;
    const QString cityName = QString::fromUtf8(city.name);
    const QString industryName = QString::fromUtf8(industry.zh);
    c.industry = industryName;
    const Pair* district = nullptr;
    const Pair* road = nullptr;
    int number = 0;
    // The lambda keeps its last draw in these locals, so the English address below uses the same
    // district, road and number as the accepted Chinese one.
    c.address = unique(m_addresses, [&] {
        district = &m_rng.pick(kDistricts);
        road = &m_rng.pick(kRoads);
        number = m_rng.range(1, 999);
        return QStringLiteral("%1市%2%3%4号")
            .arg(cityName, QString::fromUtf8(district->zh), QString::fromUtf8(road->zh),
                 QString::number(number));
    });
    c.engAddress = QStringLiteral("No. %1 %2, %3, %4, China")
                       .arg(QString::number(number), QString::fromUtf8(road->en),
                            QString::fromUtf8(district->en), QString::fromUtf8(city.en));
    // The city's three digits and three random ones, e.g. 518 followed by three digits in
    // Shenzhen.
    c.postcode = QString::fromUtf8(city.post) + m_rng.digits(3);
    c.tel = unique(m_tels, [&] { return phone(city); });
    // About 80 % have a fax, unique like the telephone; the rest write NULL.
    c.fax = m_rng.chance(80) ? unique(m_faxes, [&] { return phone(city); }) : QString();
    static const char* const tlds[] = {".com", ".com.cn", ".cn", ".net"};
    // Each company its own domain (the customer code in base 36), so that no two demo
    // customers share an e-mail or web address the editor requires to be unique.
    c.domain = slug(first.en) + QLatin1Char('-') + slug(industry.en) + QLatin1Char('-') +
               QString::number(code, 36) + QLatin1String(m_rng.pick(tlds));
    c.owner = m_rng.pick(m_users);
    c.good = m_rng.pick(m_codes.products);
    // About 30 % list a second product after a comma, unless it repeats the first.
    if (m_rng.chance(30)) {
        const QString more = m_rng.pick(m_codes.products);
        if (more != c.good)
            c.good += QLatin1Char(',') + more;
    }
    // Entered on a day within the last 3 × 365 days, today included.
    c.entered = m_today.addDays(-m_rng.range(0, 3 * 365));

    // Contacts first: the customer row names its main contact.
    const int r = m_rng.below(100);
    const int contactCount = r < 50 ? 1 : r < 85 ? 2 : 3;
    for (int j = 0; j < contactCount; ++j) {
        const Pair* sn = nullptr;
        const Pair* gn = nullptr;
        const QString name = personName(&sn, &gn);
        const QString position = m_rng.pick(m_codes.positions);
        c.contacts << name;
        c.positions << position;
        // Given name, a dot and surname at the company's domain, e.g. wei.wang@ plus the domain.
        const QString email = QStringLiteral("%1.%2@%3")
                                  .arg(QString::fromUtf8(gn->en).toLower(),
                                       QString::fromUtf8(sn->en).toLower(), c.domain);
        static const char* const mobilePrefixes[] = {"13", "15", "18", "17", "19"};
        // Main is 1 for the first contact only; 30 % of telephones add 转 and a three-digit
        // extension; mobiles are a two-digit prefix and nine digits, eleven in all.
        const qint64 contactKey = contact.add(
            {code, c.company, name, j == 0 ? QVariant(1) : QVariant(),
             position.isEmpty() ? QVariant() : QVariant(position),
             m_rng.pickOrNull(m_codes.departments),
             m_rng.chance(30) ? c.tel + QStringLiteral("转") + m_rng.digits(3, false) : c.tel,
             QLatin1String(m_rng.pick(mobilePrefixes)) + m_rng.digits(9),
             m_rng.chance(10) ? QVariant(phone(city)) : QVariant(),
             c.fax.isEmpty() ? QVariant() : QVariant(c.fax), email, c.address, c.postcode,
             m_rng.chance(5) ? QVariant(QStringLiteral("负责%1采购").arg(industryName))
                             : QVariant(),
             m_rng.chance(20)
                 ? QVariant(QDate{m_rng.range(1965, 1998), m_rng.range(1, 12), m_rng.range(1, 28)})
                 : QVariant(),
             c.owner});
        // Runs of the contact's name, keyed to the contact row.
        if (m_contactRuns)
            for (const QString& run : runsOf(name))
                m_contactRuns->add({run, contactKey});
        ++m_summary.contacts;
    }
    c.mainContact = c.contacts.first();

    // Contact records, oldest first: the highest ScheduleID of a customer is its latest record.
    const int rs = m_rng.below(100);
    // Records per customer: none for 20 %, one for 25 %, two for 25 %, three for 20 %, four for 10
    // %.
    const int scheduleCount = rs < 20 ? 0 : rs < 45 ? 1 : rs < 70 ? 2 : rs < 90 ? 3 : 4;
    // Days from entry to today; records and later changes fall within it.
    const int span = int(c.entered.daysTo(m_today));
    QList<int> offsets;
    // Sorted day offsets, so records are added oldest first.
    for (int j = 0; j < scheduleCount; ++j)
        offsets << m_rng.range(0, span);
    std::sort(offsets.begin(), offsets.end());
    for (int j = 0; j < scheduleCount; ++j) {
        const QDate day = c.entered.addDays(offsets.at(j));
        // Between 08:30 and 17:30.
        const QDateTime at = atTime(day, m_rng.range(8 * 60 + 30, 17 * 60 + 30));
        QVariant awokeDate, awokeTime, awokeDue;
        int awoke = 0, before = 0, done = 0;
        // About 12 % of records carry a reminder.
        if (m_rng.chance(12)) {
            const QDateTime follow = followUp();
            awoke = 1;
            awokeDate = follow.date();
            awokeTime = follow;
            static const int befores[] = {0, 15, 30, 30, 60};
            before = m_rng.pick(befores);
            // What the trigger keeps: the follow-up's minute less the minutes before.
            const QDateTime minute(follow.date(),
                                   QTime(follow.time().hour(), follow.time().minute()));
            // e.g. a follow-up at 15:30 with 30 minutes before is due at 15:00.
            awokeDue = minute.addSecs(-60 * qint64(before));
            // Done only for half of those already past and not today, so everything due today
            // stays open.
            done = follow < m_now && follow.date() != m_today && m_rng.chance(50) ? 1 : 0;
            ++m_summary.reminders;
        }
        // The administrator who logs in first gets a few of today's follow-ups too, so that
        // the reminder count shows at once.
        const bool forAdmin = awoke && !m_admin.isEmpty() && m_summary.reminders <= 3;
        schedule.add({code, c.company, m_rng.pick(m_codes.subjects), m_rng.pick(m_codes.ways),
                      c.contacts.at(m_rng.below(int(c.contacts.size()))), day, at,
                      QString::fromUtf8(m_rng.pick(kMemos)), forAdmin ? m_admin : c.owner, awoke,
                      awokeDate, awokeTime, before, done, awokeDue});
        ++m_summary.schedules;
    }

    // Kind 0 for about 70 % of customers; only those can get service rows.
    const int kind = m_rng.chance(70) ? 0 : 1;
    const int fr = m_rng.below(100);
    // Flag 1 for 80 %, 2 for 15 %, 3 for 5 %.
    const int flag = fr < 80 ? 1 : fr < 95 ? 2 : 3;
    const bool trash = m_rng.chance(2);
    QVariant parentCode, parentName;
    // About 3 % become a branch of a company written earlier this run.
    if (!m_companies.isEmpty() && m_rng.chance(3)) {
        const int p = m_rng.below(int(m_companies.size()));
        parentCode = m_summary.firstCode + p;
        parentName = m_companies.at(p);
    }
    m_companies << c.company;
    QStringList interests;
    // About 30 % are interested in one exhibition, a third of those in a second one; several names
    // are separated by newlines.
    if (m_rng.chance(30)) {
        interests << m_exhibitions.at(m_rng.below(int(m_exhibitions.size()))).name;
        if (m_rng.chance(30)) {
            const QString second = m_exhibitions.at(m_rng.below(int(m_exhibitions.size()))).name;
            if (second != interests.first())
                interests << second;
        }
    }
    QVariant changedDate, changedTime;
    // About 30 % have a later change date and time, within the span since entry.
    if (m_rng.chance(30)) {
        const QDate d = c.entered.addDays(m_rng.range(0, span));
        changedDate = d;
        changedTime = atTime(d, m_rng.range(8 * 60, 18 * 60));
    }
    // Any group, of any project, drawn uniformly.
    const Group& group = m_codes.groups.at(m_rng.below(int(m_codes.groups.size())));
    // 97 % domestic; otherwise any country of the table, which may be the domestic one too.
    const QString country = m_rng.chance(97) || m_codes.countries.isEmpty()
                                ? m_codes.china
                                : m_rng.pick(m_codes.countries);
    QString user1;
    // Shared with all salesmen for 5 %, with one drawn salesman for 7 %; otherwise empty text.
    const int sr = m_rng.below(100);
    if (sr < 5)
        user1 = QStringLiteral("所有业务员");
    else if (sr < 12)
        user1 = m_rng.pick(m_users);
    // On PostgreSQL the program-given key, on SQLite 0.
    const qint64 customKey =
        custom.add({code,
                    c.company,
                    c.english,
                    m_rng.pickOrNull(m_codes.types),
                    group.code,
                    group.project.isEmpty() ? m_codes.project : group.project,
                    country,
                    m_codes.provinceOfCity.value(cityName),
                    cityName,
                    c.address,
                    c.engAddress,
                    c.postcode,
                    c.tel,
                    c.fax.isEmpty() ? QVariant() : QVariant(c.fax),
                    QLatin1String(m_rng.chance(50) ? "sales@" : "info@") + c.domain,
                    m_rng.chance(80) ? QVariant(QStringLiteral("www.") + c.domain) : QVariant(),
                    QString::fromUtf8(m_rng.pick(kIncome)),
                    m_rng.pickOrNull(m_codes.sources),
                    c.good,
                    m_rng.pick(m_codes.regions),
                    interests.isEmpty() ? QVariant() : QVariant(interests.join(QLatin1Char('\n'))),
                    QString::fromUtf8(m_rng.pick(kPartyIntro)).arg(industryName),
                    m_rng.chance(15) ? QVariant(QString::fromUtf8(m_rng.pick(kNotes))) : QVariant(),
                    c.mainContact,
                    c.owner,
                    user1,
                    m_rng.chance(80) ? c.owner : m_rng.pick(m_users),
                    c.entered,
                    atTime(c.entered, m_rng.range(8 * 60, 18 * 60)),
                    changedDate,
                    changedTime,
                    kind,
                    flag,
                    parentCode,
                    parentName,
                    0,
                    trash ? 1 : 0,
                    trash ? m_rng.pickOrNull(m_codes.delReasons) : QVariant(),
                    c.keyName});

    // Runs of the company name, keyed to the customer row.
    if (m_customRuns)
        for (const QString& run : runsOf(c.company))
            m_customRuns->add({run, customKey});

    // Only kind 0 customers not in the trash, and about 30 % of them, get service rows.
    if (kind == 0 && !trash && m_rng.chance(30))
        writeServices(c);
}

void Generator::writeServices(const Customer& c)
{
    // One exhibition for 70 %, two for 30 %, taken in turn and wrapping round: first 5 with count
    // 2 gives exhibitions 5 and 0.
    const int count = m_rng.chance(70) ? 1 : 2;
    const int first = m_rng.below(int(m_exhibitions.size()));
    for (int k = 0; k < count; ++k) {
        const Exhibition& e = m_exhibitions.at((first + k) % m_exhibitions.size());
        // Adds up what the customer owes for this exhibition; the finance row records it.
        double receivable = 0;
        const QString contactName = c.mainContact;
        const QString position = c.positions.first();

        // Booth, board and advertisement.
        const bool standard = m_rng.chance(75);
        const double width = standard ? 3 : 3.0 * m_rng.range(2, 4);
        const double depth = standard ? 3 : 3.0 * m_rng.range(2, 3);
        const int booths = standard ? m_rng.range(1, 4) : 1;
        static const int unitPrices[] = {9800, 12800, 15800, 18800};
        static const int ratePerSqm[] = {900, 1100, 1300};
        // e.g. a 9 m × 6 m space at 1100 per square metre lists at 59 400 before discount().
        const double list = standard ? double(m_rng.pick(unitPrices)) * booths
                                     : width * depth * m_rng.pick(ratePerSqm);
        const double agreed = m_rng.discount(list);
        const int hall = m_rng.range(1, 8);
        const bool rival = m_rng.chance(5);
        const bool advert = m_rng.chance(20);
        static const int advPrices[] = {3000, 5000, 8000, 12000};
        const double advPrice = advert ? m_rng.pick(advPrices) : 0;
        // Nothing is signed, sent or paid after "now".
        const QDate signedOn = e.start.addDays(-m_rng.range(30, 200));
        const bool signed_ = m_rng.chance(70) && signedOn <= m_today;
        const QDate manualOn = e.start.addDays(-m_rng.range(10, 60));
        const bool manual = m_rng.chance(40) && manualOn <= m_today;
        const QString boothType = m_rng.pick(standard ? m_codes.shellBooths : m_codes.spaceBooths);
        // The show code is the hall's letter and three digits, e.g. hall 3 gives C047; the area is
        // the total of all booths.
        m_exhibit->add(
            {c.code,
             e.name,
             QStringLiteral("%1%2").arg(
                 QChar(u'A' + hall - 1),
                 QString::number(m_rng.range(1, 300)).rightJustified(3, u'0')),
             QStringLiteral("%1号馆").arg(hall),
             boothType,
             width,
             depth,
             sizeText(width) + QStringLiteral("米*") + sizeText(depth) + QStringLiteral("米"),
             width * depth * booths,
             booths,
             list,
             agreed,
             c.company,
             booths,
             advert ? QVariant(m_rng.pick(m_codes.adKinds)) : QVariant(),
             advert ? QVariant(QStringLiteral("%1 产品形象广告").arg(c.company)) : QVariant(),
             advert ? QVariant(advPrice) : QVariant(),
             signed_ ? 1 : 0,
             signed_ ? QVariant(signedOn) : QVariant(),
             manual ? 1 : 0,
             manual ? QVariant(manualOn) : QVariant(),
             rival ? 1 : 0,
             rival ? QVariant(m_rng.pick(m_codes.rivals)) : QVariant(),
             m_rng.chance(10) ? QVariant(QStringLiteral("要求靠近主通道")) : QVariant()});
        ++m_summary.serviceRows;
        // A rival's booth is not counted as owed.
        if (!rival)
            receivable += agreed + advPrice;

        // About 40 % take a catalogue entry, paid at the discounted price.
        if (m_rng.chance(40)) {
            static const int prices[] = {2000, 3500, 6000, 9000};
            const double price = m_rng.pick(prices);
            const double paid = m_rng.discount(price);
            m_huikan->add({c.code, e.name, c.company, QString::fromUtf8(m_rng.pick(kBanMian)),
                           QStringLiteral("210mm*285mm"), price, paid, c.english, c.engAddress,
                           c.tel, c.fax.isEmpty() ? QVariant() : QVariant(c.fax), contactName,
                           position, c.good,
                           QString::fromUtf8(m_rng.pick(kPartyIntro)).arg(c.industry), QVariant()});
            receivable += paid;
            ++m_summary.serviceRows;
        }
        // Two badges are free: 5 people at 500 list 2500, give 1000 and charge 1500.
        if (m_rng.chance(25)) {
            static const int units[] = {300, 500, 800};
            const int people = m_rng.range(1, 6);
            const double unit = m_rng.pick(units);
            const double give = qMin(2, people) * unit; // two badges come with a booth
            m_person->add({c.code, e.name, people, unit, people * unit, give, people * unit - give,
                           QVariant()});
            receivable += people * unit - give;
            ++m_summary.serviceRows;
        }
        // A two-hour meeting on one of the first three days, at 09:30 or 14:00.
        if (m_rng.chance(8)) {
            static const int prices[] = {3000, 5000, 8000};
            const double price = m_rng.pick(prices);
            const double paid = m_rng.discount(price);
            const QDate day = e.start.addDays(m_rng.range(0, 2));
            const int startMin = m_rng.chance(50) ? 9 * 60 + 30 : 14 * 60;
            m_communion->add({c.code, e.name, c.company + QStringLiteral("新产品发布会"),
                              m_rng.pick(m_codes.meetingTypes),
                              QString::fromUtf8(m_rng.pick(kRooms)), day, atTime(day, startMin),
                              atTime(day, startMin + 120), m_rng.range(20, 200),
                              m_rng.range(50, 300), price, paid, contactName, position,
                              QStringLiteral("%1行业发展趋势").arg(c.industry), QVariant()});
            receivable += paid;
            ++m_summary.serviceRows;
        }
        if (m_rng.chance(15)) {
            static const int units[] = {50, 80, 150, 300, 600};
            const int num = m_rng.range(1, 10);
            const double unit = m_rng.pick(units);
            m_tool->add({c.code, e.name, QStringLiteral("ZJ") + m_rng.digits(3),
                         QString::fromUtf8(m_rng.pick(kTools)), num, unit, num * unit, QVariant()});
            receivable += num * unit;
            ++m_summary.serviceRows;
        }
        // The build note states the total booth area.
        if (m_rng.chance(12)) {
            static const int prices[] = {5000, 12000, 30000, 60000};
            const double price = m_rng.pick(prices);
            m_build->add(
                {c.code, e.name, QString::fromUtf8(m_rng.pick(kBuildItems)), price,
                 QStringLiteral("展位 %1 平方米，含设计与施工").arg(width * depth * booths)});
            receivable += price;
            ++m_summary.serviceRows;
        }
        if (m_rng.chance(15)) {
            static const int rates[] = {380, 480, 680, 880};
            // Index into hotels; the address comes from the same index and stays NULL when blank.
            const int h = m_rng.below(int(m_codes.hotels.size()));
            const int rooms = m_rng.range(1, 5);
            // From the day before the start to the end: start + 3 days as end gives four nights.
            const int nights = int(e.start.addDays(-1).daysTo(e.end));
            const double rate = m_rng.pick(rates);
            const QString address = m_codes.hotelAddresses.value(h);
            m_hotel->add({c.code, e.name, m_codes.hotels.at(h),
                          address.isEmpty() ? QVariant() : QVariant(address), e.start.addDays(-1),
                          e.end, nights, rate, rate * rooms * nights, rooms * m_rng.range(1, 2),
                          rooms, QVariant()});
            receivable += rate * rooms * nights;
            ++m_summary.serviceRows;
        }
        if (m_rng.chance(10)) {
            static const int prices[] = {200, 500, 800, 1500};
            const double price = m_rng.pick(prices);
            const int num = m_rng.range(1, 3);
            m_other->add({c.code, e.name, QString::fromUtf8(m_rng.pick(kSpendItems)), price, num,
                          price * num, c.owner, QVariant()});
            receivable += price * num;
            ++m_summary.serviceRows;
        }

        // About 20 % get no finance row.
        if (!m_rng.chance(80))
            continue;
        // Instalments: the advance first, later ones as the exhibition nears.
        const int planned = m_rng.range(0, 3);
        const QDate firstDue = e.start.addDays(-m_rng.range(90, 150));
        int paidCount = 0;
        QDate lastPaid;
        double paid = 0;
        QVariantList amounts, dates;
        double left = receivable;
        for (int i = 0; i < 5; ++i) {
            const QDate due = firstDue.addDays(i * 30);
            if (i < planned && left > 0 && due <= m_today) {
                // The last planned instalment clears the rest 60 % of the time, else 30–60 % of
                // what is left: 20 000 owed, 45 % pays 9000, leaving 11 000.
                const double part = i == planned - 1 && m_rng.chance(60)
                                        ? left
                                        : std::round(left * m_rng.range(30, 60) / 100.0);
                amounts << part;
                dates << due;
                paid += part;
                left -= part;
                lastPaid = due;
                ++paidCount;
            } else {
                // Unpaid slots stay NULL, so each list always holds five entries.
                amounts << QVariant();
                dates << QVariant();
            }
        }
        // Invoiced only when something was paid, and then for the amount paid, dated no later than
        // today.
        const bool invoiced = paid > 0 && m_rng.chance(60);
        // F_Price3 is what is still owed, never below zero; F_Num counts the instalments paid.
        m_finance->add(
            {c.code,
             e.name,
             receivable,
             paid,
             amounts.at(0),
             amounts.at(1),
             amounts.at(2),
             amounts.at(3),
             amounts.at(4),
             dates.at(0),
             dates.at(1),
             dates.at(2),
             dates.at(3),
             dates.at(4),
             invoiced ? QVariant(paid) : QVariant(),
             qMax(0.0, receivable - paid),
             paidCount,
             m_rng.pick(m_codes.payTypes),
             m_rng.pick(m_codes.banks),
             invoiced ? 1 : 0,
             invoiced ? QVariant(qMin(lastPaid.addDays(m_rng.range(0, 10)), m_today)) : QVariant(),
             invoiced ? QVariant(m_rng.digits(8)) : QVariant(),
             invoiced ? QVariant(contactName) : QVariant(),
             QVariant()});
        ++m_summary.financeRows;
    }
}

} // namespace

// A fresh Generator per call; options must outlive the call, as the generator keeps a reference.
DemoSummary createDemoData(db::Connection& conn, const DemoOptions& options)
{
    Generator g(conn, options);
    return g.run();
}

} // namespace crm::database

/*
 * Compiles a filter text into a tree of nodes that tests one row of a RowStore at a time. tokenize
 * turns the text into tokens that end with an End token. Parser then descends through them with
 * the precedence or, then and, then not and parentheses, then single comparisons. It resolves
 * field names to column indexes through the caller's lookup and builds AndNode, OrNode, NotNode,
 * NullTest and Compare nodes. compile returns the root, and each matches call evaluates the whole
 * tree against one row; every parse error is a DbError that carries the full filter text.
 */
#include "common/db/FilterExpression.h"

#include "common/db/DbError.h"
#include "common/db/SqliteFunctions.h"

#include <vector>

namespace crm::db {

// Both sides are case-folded, so 'ABC' matches 'a%'. On a mismatch after a wildcard, the wildcard
// takes one more text character and matching resumes right after it. For example, "abcb" against
// "%b" first matches the first b and stops with 'c' left over, then backs up twice and matches the
// last b. There is no single-character wildcard, so '_' and '?' match only themselves.
bool likeMatch(const QString& text, const QString& pattern)
{
    // Iterative wildcard match with backtracking to the last run wildcard.
    const QString t = text.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    qsizetype ti = 0, pi = 0, star = -1, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('%') || p[pi] == QLatin1Char('*'))) {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star >= 0) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    // Wildcards left at the end match the empty rest, so "ab" matches "ab%" and "" matches "%". An
    // empty pattern matches only empty text.
    while (pi < p.size() && (p[pi] == QLatin1Char('%') || p[pi] == QLatin1Char('*')))
        ++pi;
    return pi == p.size();
}

namespace {

// Keywords such as and, or, not, is, like and null arrive as Ident; Parser recognizes them by
// their text.
enum class Tok { Ident, String, Number, Op, LParen, RParen, End };

struct Token
{
    Tok type;
    QString text;
};

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString v;
            ++i;
            for (;;) {
                if (i >= s.size())
                    throw DbError(QStringLiteral("筛选条件中的字符串没有结束"), s);
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.push_back({Tok::String, v});
        } else if (c == QLatin1Char('(')) {
            out.push_back({Tok::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({Tok::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = s.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                throw DbError(QStringLiteral("筛选条件中的字段名没有结束"), s);
            out.push_back({Tok::Ident, s.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c.isDigit() ||
                   (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1].isDigit() &&
                    (out.empty() || out.back().type == Tok::Op ||
                     out.back().type == Tok::LParen))) {
            // A minus is a sign only at the start or after an operator or '('. After a field or
            // value it matches no operator and throws. Digits and dots are taken without checking
            // their form, so "1.2.3" is one token, and the number is kept as text.
            qsizetype j = i + 1;
            while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Tok::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i + 1;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            out.push_back({Tok::Ident, s.mid(i, j - i)});
            i = j;
        } else {
            // Two-character operators are tried before their one-character prefixes, so "<=" is
            // not read as "<" followed by "=".
            static const char* ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
            bool found = false;
            for (const char* op : ops) {
                const QLatin1String o(op);
                if (s.mid(i, o.size()) == o) {
                    out.push_back({Tok::Op, QString(o)});
                    i += o.size();
                    found = true;
                    break;
                }
            }
            if (!found)
                throw DbError(QStringLiteral("筛选条件中有无法识别的字符: %1").arg(c), s);
        }
    }
    // The End sentinel lets the parser peek one token past the last real one without a bounds
    // check.
    out.push_back({Tok::End, {}});
    return out;
}

// Operands: a field or a constant.
struct Operand
{
    // The index returned by the lookup for a field; -1 for a constant or null.
    int column = -1;
    QVariant constant; // String -> QString, Number -> double, NULL -> invalid
    // Set for the null keyword; column stays -1 and constant stays invalid.
    bool isNull = false;
};

class Node : public FilterExpression
{
};

class AndNode : public Node
{
public:
    AndNode(std::shared_ptr<Node> a, std::shared_ptr<Node> b) : m_a(std::move(a)), m_b(std::move(b))
    {
    }
    bool matches(const RowStore& s, int r) const override
    {
        // Short-circuits: the right side is not evaluated when the left fails.
        return m_a->matches(s, r) && m_b->matches(s, r);
    }

private:
    std::shared_ptr<Node> m_a, m_b;
};

class OrNode : public Node
{
public:
    OrNode(std::shared_ptr<Node> a, std::shared_ptr<Node> b) : m_a(std::move(a)), m_b(std::move(b))
    {
    }
    bool matches(const RowStore& s, int r) const override
    {
        // Short-circuits: the right side is not evaluated when the left already matches.
        return m_a->matches(s, r) || m_b->matches(s, r);
    }

private:
    std::shared_ptr<Node> m_a, m_b;
};

class NotNode : public Node
{
public:
    explicit NotNode(std::shared_ptr<Node> a) : m_a(std::move(a)) {}
    bool matches(const RowStore& s, int r) const override { return !m_a->matches(s, r); }

private:
    std::shared_ptr<Node> m_a;
};

class NullTest : public Node
{
public:
    NullTest(int column, bool negate) : m_column(column), m_negate(negate) {}
    bool matches(const RowStore& s, int r) const override
    {
        // Without negate it matches a NULL cell, and with negate ("is not null") it matches any
        // other cell.
        return s.isNull(r, m_column) != m_negate;
    }

private:
    int m_column;
    bool m_negate;
};

class Compare : public Node
{
public:
    Compare(Operand a, QString op, Operand b)
        : m_a(std::move(a)), m_op(std::move(op)), m_b(std::move(b))
    {
    }

    // like and not like always compare the operands' text. Other operators first pick a comparison
    // kind: numeric when both operands are numeric, date when either is a date field, otherwise
    // case-insensitive text. For example, an Integer field holding 9 against '10' compares
    // numerically and gives 9 < 10, where text would put "9" after "10".
    bool matches(const RowStore& s, int r) const override
    {
        if (m_op == QLatin1String("like") || m_op == QLatin1String("not like"))
            return likeMatch(text(s, r, m_a), text(s, r, m_b)) == (m_op == QLatin1String("like"));
        int cmp = 0;
        if (numeric(s, m_a) && numeric(s, m_b)) {
            // A NULL field reads as 0 here, and so does a null constant, because its empty text
            // converts to 0.0.
            const double x = number(s, r, m_a), y = number(s, r, m_b);
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else if (dateLike(s, m_a) || dateLike(s, m_b)) {
            const QString x = dateText(s, r, m_a), y = dateText(s, r, m_b);
            // A plain ordinal compare of the ISO texts; a literal that does not parse as a date or
            // time stays as typed.
            cmp = x.compare(y);
        } else {
            cmp = text(s, r, m_a).compare(text(s, r, m_b), Qt::CaseInsensitive);
        }
        if (m_op == QLatin1String("="))
            return cmp == 0;
        if (m_op == QLatin1String("<>") || m_op == QLatin1String("!="))
            return cmp != 0;
        if (m_op == QLatin1String("<"))
            return cmp < 0;
        if (m_op == QLatin1String(">"))
            return cmp > 0;
        if (m_op == QLatin1String("<="))
            return cmp <= 0;
        // Only the parser's operators reach here, so the one case left is ">=".
        return cmp >= 0;
    }

private:
    // A field's kind alone decides for a field. A constant counts when it is null or its trimmed
    // text parses as a number, so ' 12 ' counts and '12a' does not.
    static bool numeric(const RowStore& s, const Operand& o)
    {
        if (o.column >= 0) {
            const FieldKind k = s.kind(o.column);
            return k == FieldKind::Integer || k == FieldKind::Double || k == FieldKind::Money;
        }
        if (o.isNull)
            return true;
        if (o.constant.metaType().id() == QMetaType::Double)
            return true;
        bool ok = false;
        o.constant.toString().trimmed().toDouble(&ok);
        return ok;
    }
    // Only fields count, so two literals never compare as dates.
    static bool dateLike(const RowStore& s, const Operand& o)
    {
        return o.column >= 0 &&
               (s.kind(o.column) == FieldKind::Date || s.kind(o.column) == FieldKind::DateTime);
    }
    // A NULL field gives 0.0, so "x < 1" also matches rows where x is NULL.
    static double number(const RowStore& s, int r, const Operand& o)
    {
        if (o.column >= 0)
            return s.isNull(r, o.column) ? 0.0 : s.numberAt(r, o.column);
        return o.constant.toString().trimmed().toDouble();
    }
    static QString text(const RowStore& s, int r, const Operand& o)
    {
        if (o.column >= 0)
            return s.text(r, o.column);
        return o.constant.toString();
    }
    // Dates compare as their ISO text, which orders correctly; a date field against a
    // date-time literal compares by the literal's date part.
    QString dateText(const RowStore& s, int r, const Operand& o) const
    {
        if (o.column >= 0)
            return s.text(r, o.column);
        const QDateTime dt = parseSqlDateTime(o.constant.toString());
        if (!dt.isValid())
            return o.constant.toString();
        // The other operand is found by address, which works because dateText is only called with
        // m_a or m_b. Against a Date field, a date-time literal shrinks to its yyyy-MM-dd part so
        // that it can equal the field's text.
        const Operand& other = &o == &m_a ? m_b : m_a;
        if (other.column >= 0 && s.kind(other.column) == FieldKind::Date)
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    Operand m_a;
    QString m_op;
    Operand m_b;
};

// Recursive descent over m_tokens, with m_pos at the next token. m_lookup is held by reference, so
// the lookup must outlive the parser, which it does inside compile.
class Parser
{
public:
    Parser(const QString& text, const FilterExpression::ColumnLookup& lookup)
        : m_text(text), m_tokens(tokenize(text)), m_lookup(lookup)
    {
    }

    std::shared_ptr<Node> parse()
    {
        auto n = orExpr();
        // Tokens left after a complete expression, as in "a = 1 b", are rejected.
        if (peek().type != Tok::End)
            fail(QStringLiteral("多余的内容: %1").arg(peek().text));
        return n;
    }

private:
    const Token& peek() const { return m_tokens[m_pos]; }
    Token take() { return m_tokens[m_pos++]; }
    // Keywords match case-insensitively, and a bracketed name with a keyword's text is read as
    // that keyword.
    bool isWord(const Token& t, const char* w) const
    {
        return t.type == Tok::Ident && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail(const QString& why) const
    {
        throw DbError(QStringLiteral("筛选条件错误: %1").arg(why), m_text);
    }

    std::shared_ptr<Node> orExpr()
    {
        auto n = andExpr();
        // The loop makes or left-associative: a or b or c becomes Or(Or(a, b), c); and works the
        // same way.
        while (isWord(peek(), "or")) {
            take();
            n = std::make_shared<OrNode>(n, andExpr());
        }
        return n;
    }
    std::shared_ptr<Node> andExpr()
    {
        auto n = notExpr();
        while (isWord(peek(), "and")) {
            take();
            n = std::make_shared<AndNode>(n, notExpr());
        }
        return n;
    }
    std::shared_ptr<Node> notExpr()
    {
        if (isWord(peek(), "not")) {
            take();
            // not recurses, so "not not x" nests. It binds tighter than and, so "not a=1 and b=2"
            // negates only the first comparison.
            return std::make_shared<NotNode>(notExpr());
        }
        // A '(' always opens a group that starts again at orExpr, so an operand alone cannot be
        // put in parentheses.
        if (peek().type == Tok::LParen) {
            take();
            auto n = orExpr();
            if (take().type != Tok::RParen)
                fail(QStringLiteral("缺少右括号"));
            return n;
        }
        return comparison();
    }
    // Takes one token as a value. Strings and numbers stay text until compared, and a field name
    // is resolved now; an unknown name or any other token throws.
    Operand operand()
    {
        const Token t = take();
        Operand o;
        if (t.type == Tok::String) {
            o.constant = t.text;
        } else if (t.type == Tok::Number) {
            o.constant = t.text;
        } else if (t.type == Tok::Ident && isWord(t, "null")) {
            o.isNull = true;
        } else if (t.type == Tok::Ident) {
            o.column = m_lookup(t.text);
            if (o.column < 0)
                fail(QStringLiteral("字段 %1 不存在").arg(t.text));
        } else {
            fail(QStringLiteral("缺少比较的值"));
        }
        return o;
    }
    std::shared_ptr<Node> comparison()
    {
        Operand a = operand();
        if (isWord(peek(), "is")) {
            take();
            bool negate = false;
            if (isWord(peek(), "not")) {
                take();
                negate = true;
            }
            // Only a field may stand on the left and only null after is [not], so "'a' is null"
            // and "x is 5" both throw.
            if (!isWord(take(), "null") || a.column < 0)
                fail(QStringLiteral("is null 只能用于字段"));
            return std::make_shared<NullTest>(a.column, negate);
        }
        QString op;
        if (isWord(peek(), "like")) {
            take();
            op = QStringLiteral("like");
        } else if (isWord(peek(), "not") && isWord(m_tokens[m_pos + 1], "like")) {
            take();
            take();
            op = QStringLiteral("not like");
        } else if (peek().type == Tok::Op) {
            op = take().text;
        } else {
            fail(QStringLiteral("缺少比较运算符"));
        }
        Operand b = operand();
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("!=")) {
            // "x = null" reads as "x is null", as the old filters wrote it.
            if (b.isNull && a.column >= 0)
                return std::make_shared<NullTest>(a.column, op == QLatin1String("="));
        }
        return std::make_shared<Compare>(std::move(a), op, std::move(b));
    }

    QString m_text;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    const FilterExpression::ColumnLookup& m_lookup;
};

} // namespace

// Builds a fresh tree on each call and resolves columns only through lookup. The root Node is
// returned as a const FilterExpression, and any parse error propagates as DbError.
std::shared_ptr<const FilterExpression>
FilterExpression::compile(const QString& text, const RowStore&, const ColumnLookup& lookup)
{
    Parser p(text, lookup);
    return p.parse();
}

} // namespace crm::db

/*
 * Splits a SELECT into tokens carrying their character position and parenthesis depth, then walks
 * the depth-0 tokens once to find the select-list items, the FROM tables with their aliases, and
 * where ORDER BY starts. The constructor runs both steps, so every accessor reads results fixed at
 * construction. The first construct it cannot take apart goes to fail and parsing stops there, so
 * later fields may be only partly filled. The rebuilding methods cut the original text at the
 * recorded FROM and ORDER positions.
 */
#include "TSelectParser.h"

#include <QSet>

#include <algorithm>

namespace {
// Words that end a dotted name and are never read as an alias, so 't WHERE' or 't LEFT JOIN' gives
// no alias.
const QSet<QString>& clauseWords()
{
    static const QSet<QString> w = {"WHERE", "ORDER", "GROUP", "HAVING", "LIMIT", "OFFSET",
                                    "FETCH", "FOR", "UNION", "INTERSECT", "EXCEPT", "WINDOW",
                                    "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL",
                                    "JOIN", "ON", "USING", "OUTER", "AS", "INTO"};
    return w;
}
// Strips one matching pair of double quotes, brackets or backticks; anything inside is left as is.
QString unquote(const QString& s)
{
    if (s.size() >= 2 && ((s.startsWith('"') && s.endsWith('"')) ||
                          (s.startsWith('[') && s.endsWith(']')) ||
                          (s.startsWith('`') && s.endsWith('`'))))
        return s.mid(1, s.size() - 2);
    return s;
}
}  // namespace

// Only the part after the last dot counts: 'dbo."Users"' gives Users.
QString TSelectParser::Table::baseName() const
{
    const int dot = name.lastIndexOf('.');
    return unquote(dot >= 0 ? name.mid(dot + 1) : name);
}

TSelectParser::TSelectParser(const QString& sql, bool onlyIsKeyword) : m_sql(sql), m_onlyKeyword(onlyIsKeyword)
{
    tokenize();
    m_keyable = true;
    parse();
}

void TSelectParser::fail(const QString& why)
{
    if (m_keyable) m_reason = why;
    m_keyable = false;
}

// Each token keeps its position and length in m_sql, so later steps copy text exactly as written,
// along with the parenthesis depth it sits at.
void TSelectParser::tokenize()
{
    const int n = int(m_sql.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = m_sql.at(i);
        if (c.isSpace()) { ++i; continue; }
        if (c == '-' && i + 1 < n && m_sql.at(i + 1) == '-') {
            while (i < n && m_sql.at(i) != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && m_sql.at(i + 1) == '*') {
            const int end = m_sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        const int start = i;
        if (c == '\'') {  // string literal, '' inside
            ++i;
            while (i < n) {
                if (m_sql.at(i) == '\'') {
                    if (i + 1 < n && m_sql.at(i + 1) == '\'') { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            // A literal is stored as a bare quote symbol, not a word, so nothing inside it can
            // match a keyword or a semicolon; an unclosed one runs to the end.
            m_tokens.append({start, i - start, QStringLiteral("'"), depth, false});
            continue;
        }
        if (c == '"' || c == '[' || c == '`') {  // quoted identifier
            const QChar close = c == '[' ? QChar(']') : c;
            ++i;
            while (i < n && m_sql.at(i) != close) ++i;
            i = qMin(n, i + 1);
            // Quoted names keep their quotes and case, so a quoted FROM never equals the keyword.
            m_tokens.append({start, i - start, m_sql.mid(start, i - start), depth, true});
            continue;
        }
        if (c.isLetterOrNumber() || c == '_' || c == '$') {
            while (i < n && (m_sql.at(i).isLetterOrNumber() || m_sql.at(i) == '_' ||
                             m_sql.at(i) == '$'))
                ++i;
            // Bare words, numbers included, are upper-cased so keyword checks ignore case.
            m_tokens.append({start, i - start, m_sql.mid(start, i - start).toUpper(), depth, true});
            continue;
        }
        // A closing parenthesis takes the depth of its opening one: in f(g(x)) the outer pair sits
        // at depth 0, the inner pair at 1.
        if (c == ')') --depth;
        m_tokens.append({start, 1, QString(c), c == '(' ? depth : qMax(0, depth), false});
        if (c == '(') ++depth;
        ++i;
    }
}

void TSelectParser::parse()
{
    const int n = int(m_tokens.size());
    // True when token k exists at depth 0 and is word w; a subquery's tokens never count.
    auto top = [&](int k, const char* w) {
        return k < n && m_tokens.at(k).depth == 0 && m_tokens.at(k).upper == QLatin1String(w);
    };
    if (n == 0 || !top(0, "SELECT")) return fail(QStringLiteral("not a SELECT"));
    int k = 1;
    if (top(k, "DISTINCT") || top(k, "TOP")) return fail(QStringLiteral("DISTINCT"));
    if (top(k, "ALL")) ++k;
    const int listStart = k;

    int from = -1;
    // One pass over the top-level words: the first FROM is kept, clauses that group, combine,
    // limit or window rows make the statement unkeyable, and the first ORDER BY is recorded by
    // character index.
    for (int j = k; j < n; ++j) {
        const Token& t = m_tokens.at(j);
        if (t.depth != 0 || !t.word) continue;
        if (t.upper == "FROM" && from < 0) from = j;
        if (t.upper == "GROUP" || t.upper == "HAVING" || t.upper == "UNION" ||
            t.upper == "INTERSECT" || t.upper == "EXCEPT" || t.upper == "LIMIT" ||
            t.upper == "OFFSET" || t.upper == "FETCH" || t.upper == "FOR" || t.upper == "INTO" ||
            t.upper == "WINDOW" || t.upper == "OVER")
            return fail(t.upper);
        if (t.upper == "ORDER" && top(j + 1, "BY") && m_orderPos < 0) m_orderPos = t.pos;
    }
    // A semicolon outside literals, even a trailing one, counts as several statements.
    for (const Token& t : m_tokens)
        if (t.upper == ";") return fail(QStringLiteral("several statements"));
    if (from < 0) return fail(QStringLiteral("no FROM"));
    m_fromPos = m_tokens.at(from).pos;

    // Select list items.
    int itemStart = listStart;
    // The loop runs up to FROM itself, which ends the last item: 'SELECT a, t.b AS c FROM t' gives
    // the items a and t.b AS c.
    for (int j = listStart; j <= from; ++j) {
        const bool end = j == from || (m_tokens.at(j).depth == 0 && m_tokens.at(j).upper == ",");
        if (!end) {
            // Any call (or parenthesis) may be an aggregate, known or not: its
            // one row would be keyed to some row of the table.
            if (m_tokens.at(j).upper == "(") {
                const Token& a = m_tokens.at(itemStart);
                // The pair is the next depth-0 ')' before FROM; with none, the text runs to the
                // token before FROM. COUNT(*) is taken whole.
                int close = j + 1;
                while (close < from && !(m_tokens.at(close).upper == ")" && m_tokens.at(close).depth == 0)) ++close;
                const Token& b = m_tokens.at(std::min(close, from - 1));
                m_computed = m_sql.mid(a.pos, b.pos + b.len - a.pos);
                return fail(QStringLiteral("computed column"));
            }
            continue;
        }
        if (j == itemStart) return fail(QStringLiteral("empty select item"));
        Item item;
        const Token& a = m_tokens.at(itemStart);
        const Token& b = m_tokens.at(j - 1);
        item.text = m_sql.mid(a.pos, b.pos + b.len - a.pos);
        // name(.name)* [[AS] alias]
        int p = itemStart;
        QStringList parts;
        while (p < j && m_tokens.at(p).word && !clauseWords().contains(m_tokens.at(p).upper)) {
            parts << m_sql.mid(m_tokens.at(p).pos, m_tokens.at(p).len);
            ++p;
            if (p < j && m_tokens.at(p).upper == ".") ++p;
            else break;
        }
        // A star, bare or qualified, sets selectStar; from then on this item and every later one
        // gets no column or alias.
        if (p < j && m_tokens.at(p).upper == "*") {
            m_star = true;
            ++p;
        }
        // A plain column is a name followed by nothing, by one word, or by AS and one token: t.b,
        // t.b c and t.b AS c qualify, a + 1 does not.
        const bool aliasOnly = (p == j) || (p + 1 == j && m_tokens.at(p).word) ||
                               (p + 2 == j && m_tokens.at(p).upper == "AS");
        if (!m_star && aliasOnly && !parts.isEmpty()) {
            item.column = unquote(parts.last());
            if (parts.size() >= 2) item.qualifier = unquote(parts.at(parts.size() - 2));
        }
        // The last word is the alias after AS, or a bare word straight after the name: 't.b c'
        // gives alias c.
        if (!m_star && j - 1 > itemStart && m_tokens.at(j - 1).word &&
            (m_tokens.at(j - 2).upper == "AS" || (aliasOnly && p + 1 == j)))
            item.alias = unquote(m_sql.mid(m_tokens.at(j - 1).pos, m_tokens.at(j - 1).len));
        m_items.append(item);
        itemStart = j + 1;
    }

    // FROM items: table [[AS] alias], separated by commas or joins.
    int j = from + 1;
    auto atEnd = [&](int p) {
        return p >= n || (m_tokens.at(p).depth == 0 &&
                          (m_tokens.at(p).upper == "WHERE" || m_tokens.at(p).upper == "ORDER"));
    };
    auto joinStart = [&](int p) {
        if (p >= n || m_tokens.at(p).depth != 0) return false;
        const QString& u = m_tokens.at(p).upper;
        return u == "," || u == "INNER" || u == "LEFT" || u == "RIGHT" || u == "FULL" ||
               u == "CROSS" || u == "NATURAL" || u == "JOIN";
    };
    while (!atEnd(j)) {
        if (m_tokens.at(j).upper == "(") return fail(QStringLiteral("derived table"));
        Table t;
        int p = j;
        // PostgreSQL's ONLY before a table leaves out the tables inheriting it;
        // elsewhere ONLY is a table's name.
        if (m_onlyKeyword && m_tokens.at(p).upper == "ONLY" && p + 1 < n) {
            if (m_tokens.at(p + 1).upper == "(") return fail(QStringLiteral("table expression"));
            if (m_tokens.at(p + 1).word && !clauseWords().contains(m_tokens.at(p + 1).upper)) {
                t.only = true;
                ++p;
            }
        }
        QString name;
        while (p < n && m_tokens.at(p).word && !clauseWords().contains(m_tokens.at(p).upper)) {
            name += m_sql.mid(m_tokens.at(p).pos, m_tokens.at(p).len);
            ++p;
            if (p < n && m_tokens.at(p).upper == ".") { name += '.'; ++p; }
            else break;
        }
        // No name, or a name followed by '(' such as a table function, is not a plain table.
        if (name.isEmpty() || (p < n && m_tokens.at(p).upper == "("))
            return fail(QStringLiteral("table expression"));
        t.name = name;
        if (p < n && m_tokens.at(p).upper == "AS") ++p;
        if (p < n && m_tokens.at(p).word && !clauseWords().contains(m_tokens.at(p).upper) &&
            m_tokens.at(p).depth == 0) {
            t.alias = unquote(m_sql.mid(m_tokens.at(p).pos, m_tokens.at(p).len));
            ++p;
        }
        m_tables.append(t);
        // Join condition.
        if (p < n && m_tokens.at(p).upper == "ON" && m_tokens.at(p).depth == 0) {
            ++p;
            while (!atEnd(p) && !joinStart(p)) ++p;
        } else if (p < n && m_tokens.at(p).upper == "USING") {
            ++p;
            while (p < n && !(m_tokens.at(p).upper == ")" && m_tokens.at(p).depth == 0)) ++p;
            ++p;
        }
        if (atEnd(p)) break;
        if (!joinStart(p)) return fail(QStringLiteral("unexpected FROM clause"));
        // Join-type words are passed, then OUTER, and JOIN or a comma must follow: LEFT OUTER JOIN
        // passes in three steps, while LEFT followed by a table name fails.
        while (p < n && joinStart(p) && m_tokens.at(p).upper != "JOIN" && m_tokens.at(p).upper != ",")
            ++p;
        while (p < n && (m_tokens.at(p).upper == "OUTER")) ++p;
        if (p < n && (m_tokens.at(p).upper == "JOIN" || m_tokens.at(p).upper == ",")) ++p;
        else return fail(QStringLiteral("unexpected join"));
        j = p;
    }
    if (m_tables.isEmpty()) fail(QStringLiteral("no table"));
}

QString TSelectParser::withExtraColumns(const QStringList& exprs, bool keepOrderBy) const
{
    // The text before FROM always comes from m_sql, and FROM precedes ORDER BY, so cutting at
    // m_fromPos works with or without ORDER BY.
    const QString sql = keepOrderBy ? m_sql : withoutOrderBy();
    if (m_fromPos < 0 || exprs.isEmpty()) return sql;
    QString head = m_sql.left(m_fromPos);
    while (head.endsWith(' ') || head.endsWith('\n') || head.endsWith('\t')) head.chop(1);
    return head + QStringLiteral(", ") + exprs.join(QStringLiteral(", ")) + QLatin1Char(' ') +
           sql.mid(m_fromPos);
}

QString TSelectParser::withoutOrderBy() const
{
    return m_orderPos < 0 ? m_sql : m_sql.left(m_orderPos);
}

int TSelectParser::tableFor(const QString& qualifierOrName) const
{
    // Aliases are searched first across all tables: in 'FROM a b, b c' the name b finds the first
    // table, aliased b, not the table named b.
    for (int i = 0; i < m_tables.size(); ++i)
        if (!m_tables.at(i).alias.isEmpty() &&
            m_tables.at(i).alias.compare(qualifierOrName, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < m_tables.size(); ++i)
        if (m_tables.at(i).baseName().compare(qualifierOrName, Qt::CaseInsensitive) == 0 ||
            m_tables.at(i).name.compare(qualifierOrName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

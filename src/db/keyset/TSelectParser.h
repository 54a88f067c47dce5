#pragma once
// Reads the shape of a plain SELECT statement, enough to carry hidden key
// columns through it: where the select list ends, the tables of the FROM
// clause with their aliases (joined with commas or JOIN ... ON / USING), and
// where a top-level ORDER BY starts. Quotes, comments and parentheses are
// respected. Statements this reading cannot take apart safely (DISTINCT,
// GROUP BY, HAVING, set operations, LIMIT, derived tables in FROM, ...) are
// reported as not keyable; their grids use the driver's own cursor.
#include <QList>
#include <QString>

class TSelectParser {
public:
    struct Table {
        QString name;   // as written, possibly qualified (schema.table)
        QString alias;  // empty when none
        bool only = false;  // FROM ONLY name: that table without those inheriting it
        QString ref() const { return alias.isEmpty() ? name : alias; }
        QString baseName() const;  // the last part of name, unquoted
    };
    struct Item {
        QString text;       // the select-list item as written
        QString qualifier;  // "U" of "U.ATTValue", empty when none
        QString column;     // "ATTValue" when the item is a plain column reference
        QString alias;      // "B" of "T.A AS B", empty when none
    };

    // onlyIsKeyword: the database reads ONLY before a table as a keyword.
    explicit TSelectParser(const QString& sql, bool onlyIsKeyword = false);

    bool keyable() const { return m_keyable; }
    QString reason() const { return m_reason; }
    int fromPos() const { return m_fromPos; }        // index of the top-level FROM
    int orderByPos() const { return m_orderPos; }    // index of ORDER BY, -1 none
    const QList<Table>& tables() const { return m_tables; }
    const QList<Item>& items() const { return m_items; }
    bool selectStar() const { return m_star; }
    // The first select-list item with a call or parenthesis (a function, an
    // aggregate, a subquery), as written up to its closing parenthesis; empty none.
    QString computedItem() const { return m_computed; }

    // The statement with extra select-list items put before FROM, with or
    // without its top-level ORDER BY.
    QString withExtraColumns(const QStringList& exprs, bool keepOrderBy = true) const;
    // The statement without its top-level ORDER BY.
    QString withoutOrderBy() const;
    // Finds the FROM table a name or alias refers to (case-insensitive); -1.
    int tableFor(const QString& qualifierOrName) const;

private:
    struct Token {
        int pos, len;
        QString upper;  // upper-cased word, or the symbol
        int depth;
        bool word;
    };
    void tokenize();
    void parse();
    void fail(const QString& why);

    QString m_sql;
    bool m_onlyKeyword = false;
    QList<Token> m_tokens;
    bool m_keyable = false;
    QString m_reason;
    int m_fromPos = -1;
    int m_orderPos = -1;
    bool m_star = false;
    QString m_computed;
    QList<Table> m_tables;
    QList<Item> m_items;
};

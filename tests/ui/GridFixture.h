/*
 * Test fixture that empties the Custom and T_FieldShow tables and seeds four customers before each
 * test. Its helpers open those customers in a dataset, insert grid column settings under a key,
 * and read back either a grid's field order or one dataset column's text. Every helper works
 * through the connection that DbTest provides, so SetUp must have run first.
 */
#pragma once

#include "common/SqlText.h"
#include "common/db/Dataset.h"
#include "common/ui/DataGrid.h"
#include "tests/support/TestDatabase.h"

#include <QString>

#include <initializer_list>

namespace crm::test {

// Four customers, one with a long introduction, and an empty T_FieldShow to configure.
class GridDbTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first because the deletes and inserts below all go through conn().
        DbTest::SetUp();
        // Clearing both tables means every test starts from exactly these four customers and no
        // column configuration, whatever earlier tests left behind.
        conn().exec("delete from Custom");
        conn().exec("delete from T_FieldShow");
        struct Row
        {
            int code;
            const char* company;
            int flag;
            const char* introduce;
        };
        // Pinyin order: 北京 (bei) < 广州 (guang) < 上海 (shang) < 深圳 (shen).
        const Row rows[] = {{1, "上海展览有限公司", 1, "上海的展览公司"},
                            {2, "北京会展集团", 3, "北京"},
                            {3, "深圳国际展览", 2, ""},
                            {4, "广州贸易公司", 1, "广州"}};
        // The format string has no quotes around %2 and %4, so sql::q must supply the quoting for
        // the text values; Trash and F_Custkind are fixed at 0 for every row.
        for (const Row& r : rows)
            conn().exec(QString("insert into Custom (CustCode, Company, F_Flag, Introduce, Trash, "
                                "F_Custkind) values (%1, %2, %3, %4, 0, 0)")
                            .arg(QString::number(r.code), sql::q(r.company),
                                 QString::number(r.flag), sql::q(r.introduce)));
    }

    void openCustomers(db::Dataset& ds)
    {
        ds.setConnection(&conn());
        // Besides every Custom column, Introduce_str holds at most the first 200 characters of
        // Introduce as text; rows come back in CustCode order 1 to 4, not pinyin order.
        ds.setSql("select *, substr(cast(Introduce as text),1,200) as Introduce_str from Custom "
                  "order by CustCode");
        ds.open();
    }

    struct FieldShow
    {
        const char* field;
        const char* name;
        int width;
        // With these defaults, a row can give only field, name and width and still be shown, with
        // ShowUp 0.
        int show = 1;
        int showUp = 0;
    };
    // Rows in the order given get ShowID 10, 20, ... so that the list order is the grid order.
    void configure(const QString& key, std::initializer_list<FieldShow> rows)
    {
        int order = 10;
        for (const FieldShow& f : rows) {
            conn().exec(QString("insert into T_FieldShow (TableName, Field, Name, Width, show, "
                                "ShowID, ShowUp) values (%1, %2, %3, %4, %5, %6, %7)")
                            .arg(sql::q(key), sql::q(f.field), sql::q(f.name),
                                 QString::number(f.width), QString::number(f.show),
                                 QString::number(order), QString::number(f.showUp)));
            order += 10;
        }
    }

    static QStringList fields(const ui::DataGrid& grid)
    {
        QStringList out;
        // Keeps the order that visualColumns returns, mapping each index to its column's field
        // name.
        for (int c : grid.visualColumns())
            out << grid.column(c).field;
        return out;
    }

    static QStringList columnText(const db::Dataset& ds, const char* field)
    {
        QStringList out;
        // The field is looked up once, then each row's text in that one column is read in dataset
        // order.
        const int c = ds.fieldIndex(field);
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.textAt(r, c);
        return out;
    }
};

} // namespace crm::test

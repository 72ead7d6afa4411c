/*
 * Describes paytool's command line and parses it. commands() and common() are function-local
 * static tables built once and returned by reference, so the pointers handed out by command() and
 * findOption() stay valid for the whole program. parse walks the arguments once: the first
 * non-option names the command, and later non-options become its arguments. Options are looked up
 * among the common ones first, then among the command's own, so common options work on either side
 * of the command while a command's options work only after it. The usage texts are generated from
 * the same tables that parse uses.
 */
#include "ToolArgs.h"

namespace ToolArgs {

namespace {

const QString kOutput = QStringLiteral("--output");

// The output option is required and has -o as its short name.
Option output(const QString &what)
{
    return {kOutput, QStringLiteral("-o"), QStringLiteral("ФАЙЛ"), what, true};
}

// A period bound is required and has no short name.
Option period(const QString &name, const QString &help)
{
    return {name, QString(), QStringLiteral("ДД.ММ.ГГГГ"), help, true};
}

// Matches either the long name or a non-empty short name and returns a pointer into the static
// table.
const Option *findOption(const QVector<Option> &options, const QString &name)
{
    for (const Option &o : options)
        if (o.name == name || (!o.shortName.isEmpty() && o.shortName == name))
            return &o;
    return nullptr;
}

// "-o, --output ФАЙЛ" padded to 26 columns, then the help; a longer left part is not cut, it just
// pushes the help to the right.
QString optionLine(const Option &o)
{
    QString left = o.shortName.isEmpty() ? o.name : o.shortName + QStringLiteral(", ") + o.name;
    if (!o.value.isEmpty())
        left += QLatin1Char(' ') + o.value;
    return QStringLiteral("  %1  %2").arg(left.leftJustified(26), o.help);
}

// A paragraph broken into lines that fit a terminal of 80 columns.
QString wrapped(const QString &text, int width = 78)
{
    QStringList lines;
    QString line;
    // Greedy filling: a word that would pass the width starts a new line. With a 75-character line
    // and a 3-character word, 75 + 1 + 3 = 79 > 78, so the word moves on. A word longer than the
    // width stays whole on its own line, and runs of spaces collapse.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

const QVector<Command> &commands()
{
    // Each entry gives the name, the argument placeholder, the minimum and maximum argument counts
    // (-1: no limit, as for pdf's numbers), a summary for the general help, a paragraph for the
    // command's help, and its options.
    static const QVector<Command> list = {
        {QStringLiteral("info"), QString(), 0, 0, QStringLiteral("сведения о базе данных"),
         QStringLiteral("Папка базы данных, число платежных поручений, плательщиков/получателей и банков, "
                        "версия и дата справочника банков, пользователи, открывшие базу данных."),
         {}},
        {QStringLiteral("pdf"), QStringLiteral("НОМЕР..."), 1, -1, QStringLiteral("платежные поручения в PDF"),
         QStringLiteral("Печатная форма платежных поручений с указанными номерами, каждое на своей странице, "
                        "с настройками печати программы, как при предварительном просмотре."),
         {{QStringLiteral("--date"), QString(), QStringLiteral("ДД.ММ.ГГГГ"),
           QStringLiteral("только поручения этой даты (номер повторяется в разные дни)")},
          output(QStringLiteral("файл PDF"))}},
        {QStringLiteral("register"), QString(), 0, 0, QStringLiteral("реестр платежных поручений в PDF"),
         QStringLiteral("Реестр платежных поручений за период, как его делает окно реестра: полный или сокращенный, "
                        "по всем или по одному плательщику и получателю, по диапазону номеров."),
         {period(QStringLiteral("--from"), QStringLiteral("начало периода")),
          period(QStringLiteral("--to"), QStringLiteral("конец периода")),
          {QStringLiteral("--short"), QString(), QString(), QStringLiteral("сокращенный реестр")},
          {QStringLiteral("--payer"), QString(), QStringLiteral("ИМЯ"), QStringLiteral("только поручения этого плательщика (краткое наименование)")},
          {QStringLiteral("--getter"), QString(), QStringLiteral("ИМЯ"), QStringLiteral("только поручения этому получателю")},
          {QStringLiteral("--num"), QString(), QStringLiteral("A-B"), QStringLiteral("только номера от A до B")},
          output(QStringLiteral("файл PDF"))}},
        {QStringLiteral("export"), QString(), 0, 0, QStringLiteral("выгрузка платежных поручений в банк"),
         QStringLiteral("Файл обмена с интернет-банком (1CClientBankExchange) с платежными поручениями периода. "
                        "Поручения, которым не хватает реквизитов, перечисляются в потоке ошибок и не выгружаются; "
                        "поручения с ошибками в реквизитах (контрольный ключ счета, ИНН, поля платежа в бюджет) — "
                        "тоже, если не указан --with-errors; остальные выгружаются. Существующий файл заменяется."),
         {period(QStringLiteral("--from"), QStringLiteral("начало периода")),
          period(QStringLiteral("--to"), QStringLiteral("конец периода")),
          {QStringLiteral("--payer"), QString(), QStringLiteral("ИМЯ"), QStringLiteral("только поручения этого плательщика")},
          {QStringLiteral("--with-errors"), QString(), QString(), QStringLiteral("выгрузить и поручения с ошибками в реквизитах")},
          output(QStringLiteral("файл выгрузки (обычно 1c_to_kl.txt)"))}},
        {QStringLiteral("statement"), QStringLiteral("ФАЙЛ"), 1, 1, QStringLiteral("загрузка выписки из банка"),
         QStringLiteral("Выписка из интернет-банка: найденным платежным поручениям ставится дата списания. "
                        "Прежние даты списания, отличные от дат выписки, остаются, если не указан --replace-dates."),
         {{QStringLiteral("--replace-dates"), QString(), QString(), QStringLiteral("заменить прежние даты списания датами выписки")}}},
        {QStringLiteral("banks"), QStringLiteral("[ФАЙЛ|АДРЕС]"), 0, 1, QStringLiteral("справочник банков"),
         QStringLiteral("С файлом — загрузка справочника банков из него (bnkseek.csv, справочник БИК ED807 в XML "
                        "или zip; вид определяется по содержимому). С адресом http(s) — обновление справочника "
                        "оттуда: адрес файла справочника БИК или, с --server, адрес сервера поставщика. "
                        "Без аргумента — обновление из источника, заданного в настройках (BnkSprServer, BnkSprCbrUrl). "
                        "Таблица банков заменяется целиком и берется монопольно."),
         {{QStringLiteral("--server"), QString(), QString(), QStringLiteral("адрес — сервер поставщика (bnkspr.ini и bnkseek.csv)")}}},
        {QStringLiteral("check"), QString(), 0, 0, QStringLiteral("проверка базы данных"),
         QStringLiteral("Проверка файлов таблиц, реквизитов справочника и платежных поручений, ссылок поручений "
                        "на плательщиков и получателей, которых нет в справочнике. Код завершения 1, "
                        "если что-то не в порядке."),
         {}},
        {QStringLiteral("backup"), QStringLiteral("[ПАПКА]"), 0, 1, QStringLiteral("резервная копия базы данных"),
         QStringLiteral("Копия таблиц базы данных, согласованная и при работе других пользователей, в новую папку "
                        "с датой и временем в имени — в папке базы данных или в указанной папке (она должна существовать)."),
         {}},
        {QStringLiteral("migrate"), QStringLiteral("ПАПКА"), 1, 1, QStringLiteral("перенос данных из другой базы"),
         QStringLiteral("Текущая база данных строится заново из шаблона EmptyDB с плательщиками/получателями "
                        "и платежными поручениями из указанной папки (база программы или таблицы Paradox прежних "
                        "версий). Сначала делается резервная копия текущей базы. Таблицы берутся монопольно."),
         {}},
        {QStringLiteral("import-payers"), QStringLiteral("ФАЙЛ"), 1, 1, QStringLiteral("импорт плательщиков/получателей"),
         QStringLiteral("Плательщики/получатели из текста с разделителями табуляции (столбцы с заголовками, как при "
                        "импорте из буфера обмена) или из таблицы firm.dbf. Записи с уже имеющимся кратким "
                        "наименованием пропускаются. Без --layout вид определяется по файлу: таблица dBASE — dbf, "
                        "первый столбец «ИНН» — B, иначе A."),
         {{QStringLiteral("--layout"), QString(), QStringLiteral("A|B|dbf"),
           QStringLiteral("A — «Прочий импорт» (8 столбцов), B — «pay184.xls» (6 столбцов), dbf — firm.dbf")}}},
    };
    return list;
}

// Linear search over the static table; nullptr for an unknown name.
const Command *command(const QString &name)
{
    for (const Command &c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

const QVector<Option> &common()
{
    // Options accepted before or after any command.
    static const QVector<Option> list = {
        {QStringLiteral("--db"), QString(), QStringLiteral("ПАПКА"), QStringLiteral("папка базы данных (по умолчанию — настройка DataBasePath)")},
        {QStringLiteral("--user"), QString(), QStringLiteral("ИМЯ"), QStringLiteral("имя пользователя (по умолчанию — настройка UserName)")},
        {QStringLiteral("--wait"), QString(), QStringLiteral("СЕКУНДЫ"),
         QStringLiteral("сколько ждать таблицы, открытые другими, для монопольной работы (по умолчанию 5)")},
        {QStringLiteral("--help"), QStringLiteral("-h"), QString(), QStringLiteral("справка")},
        {QStringLiteral("--version"), QString(), QString(), QStringLiteral("версия программы")},
    };
    return list;
}

// call is reset first, so nothing from an earlier parse survives a failure.
bool parse(const QStringList &arguments, Call *call, QString *error)
{
    *call = Call();
    const Command *cmd = nullptr;
    bool optionsEnd = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        // A lone "-" is not an option, so it becomes the command or an argument; after "--" every
        // argument is taken literally.
        const bool isOption = !optionsEnd && arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
        if (!isOption) {
            if (!cmd) {
                cmd = command(arg);
                if (!cmd) {
                    *error = QStringLiteral("неизвестная команда «%1».").arg(arg);
                    return false;
                }
                call->command = arg;
            } else {
                call->arguments << arg;
            }
            continue;
        }
        // Only the first "--" ends the options; a later one, with optionsEnd already set, is kept
        // as an argument.
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        QString inlineValue;
        bool hasInline = false;
        // Only long options take "=value". The split is at the first '=' and the value keeps any
        // later '='. "-o=x" is not split and is then looked up as an unknown option.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            inlineValue = arg.section(QLatin1Char('='), 1);
            arg = arg.section(QLatin1Char('='), 0, 0);
            hasInline = true;
        }
        const Option *o = findOption(common(), arg);
        if (!o && cmd)
            o = findOption(cmd->options, arg);
        if (!o) {
            // Picks the most helpful error: an option of some command given before any command, an
            // option the current command lacks, or a name no table knows.
            const bool laterCommand = !cmd && [&] {
                for (const Command &c : commands())
                    if (findOption(c.options, arg))
                        return true;
                return false;
            }();
            *error = laterCommand ? QStringLiteral("параметр %1 ставится после команды.").arg(arg)
                                  : cmd ? QStringLiteral("у команды %1 нет параметра %2.").arg(cmd->name, arg)
                                        : QStringLiteral("неизвестный параметр %1.").arg(arg);
            return false;
        }
        QString value;
        // Without "=", the next argument is the value even if it starts with '-': "--output -x"
        // gives "-x".
        if (!o->value.isEmpty()) {
            if (hasInline) {
                value = inlineValue;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                *error = QStringLiteral("после %1 нужно значение: %2.").arg(o->name, o->value);
                return false;
            }
        } else if (hasInline) {
            *error = QStringLiteral("параметр %1 не принимает значения.").arg(o->name);
            return false;
        }
        // Values are stored under the long name even when the short name was used, so callers ask
        // for "--output" either way.
        if (o->name == QLatin1String("--help"))
            call->help = true;
        else if (o->name == QLatin1String("--version"))
            call->version = true;
        else
            call->values.insert(o->name, value);
    }
    // Help and version skip the count and required checks, so "pdf --help" works without any
    // numbers.
    if (call->help || call->version || !cmd)
        return true;
    const int n = int(call->arguments.size());
    if (n < cmd->minArgs) {
        *error = QStringLiteral("команде %1 не хватает аргумента: %2.").arg(cmd->name, cmd->arguments);
        return false;
    }
    // The error quotes the first surplus argument, at index maxArgs.
    if (cmd->maxArgs >= 0 && n > cmd->maxArgs) {
        *error = QStringLiteral("лишний аргумент команды %1: «%2».").arg(cmd->name, call->arguments.value(cmd->maxArgs));
        return false;
    }
    // The message shows the short name when there is one: "-o ФАЙЛ".
    for (const Option &o : cmd->options)
        if (o.required && !call->values.contains(o.name)) {
            *error = QStringLiteral("команде %1 нужен параметр %2 %3.").arg(cmd->name, o.shortName.isEmpty() ? o.name : o.shortName, o.value);
            return false;
        }
    return true;
}

// The general help, listing every command's summary and the common options.
QString usage()
{
    QStringList out;
    out << QStringLiteral("Использование: paytool [ОБЩИЕ ПАРАМЕТРЫ] КОМАНДА [АРГУМЕНТЫ] [ПАРАМЕТРЫ]")
        << QString()
        << QStringLiteral("Работа с базой данных Квитон из командной строки, без окон.")
        << QString()
        << QStringLiteral("Команды:");
    for (const Command &c : commands())
        out << QStringLiteral("  %1  %2").arg(c.name.leftJustified(14), c.summary);
    out << QString() << QStringLiteral("Общие параметры (до или после команды):");
    for (const Option &o : common())
        out << optionLine(o);
    out << QString()
        << QStringLiteral("Справка по команде: paytool КОМАНДА --help.")
        << QStringLiteral("Код завершения: 0 — выполнено, 1 — работа не выполнена или найдены нарушения, 2 — неверный вызов.");
    return out.join(QLatin1Char('\n'));
}

// The synopsis puts optional options in brackets, such as "paytool pdf НОМЕР... [--date
// ДД.ММ.ГГГГ] -o ФАЙЛ", then the wrapped help paragraph and one line for each option.
QString usage(const Command &c)
{
    QString line = QStringLiteral("Использование: paytool %1").arg(c.name);
    if (!c.arguments.isEmpty())
        line += QLatin1Char(' ') + c.arguments;
    for (const Option &o : c.options) {
        QString part = o.shortName.isEmpty() ? o.name : o.shortName;
        if (!o.value.isEmpty())
            part += QLatin1Char(' ') + o.value;
        line += QLatin1Char(' ') + (o.required ? part : QLatin1Char('[') + part + QLatin1Char(']'));
    }
    QStringList out;
    out << line << QString() << wrapped(c.help);
    if (!c.options.isEmpty()) {
        out << QString() << QStringLiteral("Параметры:");
        for (const Option &o : c.options)
            out << optionLine(o);
    }
    out << QString() << QStringLiteral("Общие параметры: --db ПАПКА, --user ИМЯ, --wait СЕКУНДЫ (paytool --help).");
    return out.join(QLatin1Char('\n'));
}
}

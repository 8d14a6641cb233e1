/*
 * Registers the `db` command with CLI11 and one subcommand for each verb. Each subcommand binds
 * its options into an options struct held by a shared_ptr, and its callback then hands that struct
 * to the matching Run function. The option lambdas and the callback capture the shared_ptr, so
 * each struct outlives this function and is filled during parsing, before its callback runs. Each
 * callback writes the verb's status into exit_status, which the caller owns and must keep alive
 * until parsing is done. The verbs on existing databases run inside Guarded; create, create-table
 * and create-index let every exception pass.
 */
#include "cli/db_command.h"

#include <memory>

#include "cli/db_verbs.h"

namespace dlr::cli {

using namespace db_verbs;  // the verbs and their options, bound below

void AddDbCommand(CLI::App& app, const GlobalOptions& /*global*/, int& exit_status) {
  CLI::App* db = app.add_subcommand("db", "Table-store database files");
  // CLI11 reads a positive count as both minimum and maximum, so exactly one verb must follow
  // `db`.
  db->require_subcommand(1);

  auto create = std::make_shared<CreateOptions>();
  CLI::App* c = db->add_subcommand("create", "Create an empty database");
  UseLastValueOfRepeatedOptions(*c);
  c->add_option("FILE", create->file, "Database file")->required();
  auto* compress = c->add_flag("--compress", create->compress, "Compress blob fields");
  // --level is refused unless --compress is also given. Its names are matched with letter case,
  // and without --level the struct's default "normal" applies.
  c->add_option("--level", create->level, "Compression level")
      ->check(CLI::IsMember({"max", "normal", "fast", "superfast"}))
      ->needs(compress);
  // Cipher names are accepted in any letter case; RunCreate turns them back into the listed
  // spelling before they reach the store.
  auto* encrypt = c->add_option("--encrypt", create->encrypt, "Cipher of field data")
                      ->check(CLI::IsMember({"Blowfish", "Twofish", "Gost"}, CLI::ignore_case));
  auto* password = c->add_option("--password", create->password, "Password of the data");
  // These two needs() calls make the rule symmetric: --encrypt and --password are accepted only
  // together.
  encrypt->needs(password);
  password->needs(encrypt);
  c->add_flag("--crc32", create->crc32, "Verify blob writes by reading them back");
  // A function option rather than a plain string, so has_comment records that --comment was given
  // at all, including `--comment ""`.
  c->add_option_function<std::string>(
      "--comment",
      [create](const std::string& text) {
        create->comment = text;
        create->has_comment = true;
      },
      "Database comment");
  c->add_flag("--force", create->force, "Replace an existing file");
  // The status is set only after RunCreate returns; any error it raises leaves exit_status
  // untouched and propagates out of parsing.
  c->callback([create, &exit_status] {
    RunCreate(*create);
    exit_status = kExitOk;
  });

  auto table = std::make_shared<CreateTableOptions>();
  CLI::App* ct = db->add_subcommand("create-table", "Add a table to a database");
  ct->add_option("FILE", table->file, "Database file")->required();
  ct->add_option("TABLE", table->table, "Table name")->required();
  ct->add_option("FIELDS", table->fields, "Fields as NAME:TYPE[:SIZE][:original]")->required();
  ct->callback([table, &exit_status] {
    RunCreateTable(*table);
    exit_status = kExitOk;
  });

  auto index = std::make_shared<CreateIndexOptions>();
  CLI::App* ci = db->add_subcommand("create-index", "Add an index to a table without records");
  ci->add_option("FILE", index->file, "Database file")->required();
  ci->add_option("TABLE", index->table, "Table name")->required();
  ci->add_option("INDEX", index->index, "Index name")->required();
  ci->add_option("FIELDS", index->fields, "Indexed fields in key order")->required();
  ci->add_flag("--primary", index->primary, "Primary index");
  ci->add_flag("--unique", index->unique, "Unique keys");
  ci->add_flag("--descending", index->descending, "Descending order");
  ci->add_flag("--case-insensitive", index->case_insensitive, "Ignore letter case");
  ci->callback([index, &exit_status] {
    RunCreateIndex(*index);
    exit_status = kExitOk;
  });

  auto info = std::make_shared<ReadOptions>();
  CLI::App* in = db->add_subcommand("info", "Options, tables, fields and indexes of a database");
  UseLastValueOfRepeatedOptions(*in);
  // BindRead's default adds --json here; the change verbs below pass false and get no --json.
  BindRead(*in, *info);
  in->callback([info, &exit_status] {
    exit_status = Guarded([&] {
      RunInfo(*info);
      return kExitOk;
    });
  });

  auto dump = std::make_shared<ReadOptions>();
  CLI::App* d = db->add_subcommand("dump", "The live records of a table");
  UseLastValueOfRepeatedOptions(*d);
  BindRead(*d, *dump);
  // Passing false leaves --filter optional, so dump without a filter shows every live record.
  BindTable(*d, *dump, false);
  d->add_option("--index", dump->index, "Print in the order of this index");
  d->callback([dump, &exit_status] {
    exit_status = Guarded([&] {
      RunDump(*dump);
      return kExitOk;
    });
  });

  auto insert = std::make_shared<ReadOptions>();
  CLI::App* is = db->add_subcommand(
      "insert", "Append records given as JSON objects, one per line of standard input");
  UseLastValueOfRepeatedOptions(*is);
  // insert takes --table itself instead of BindTable, so it has no filter or case options.
  BindRead(*is, *insert, false);
  is->add_option("--table", insert->table, "Table name")->required();
  is->callback([insert, &exit_status] {
    exit_status = Guarded([&] {
      RunInsert(*insert);
      return kExitOk;
    });
  });

  auto update = std::make_shared<ReadOptions>();
  CLI::App* up = db->add_subcommand("update", "Set fields of the records a filter selects");
  UseLastValueOfRepeatedOptions(*up);
  BindRead(*up, *update, false);
  // Passing true makes --filter mandatory for update, and likewise for delete below.
  BindTable(*up, *update, true);
  // take_all keeps the values of every occurrence, so repeating --set adds assignments instead of
  // keeping only one.
  up->add_option("--set", update->sets, "FIELD=VALUE, the value in dump's text form")
      ->required()
      ->take_all();
  up->callback([update, &exit_status] {
    exit_status = Guarded([&] {
      RunUpdate(*update);
      return kExitOk;
    });
  });

  auto remove = std::make_shared<ReadOptions>();
  CLI::App* de = db->add_subcommand("delete", "Delete the records a filter selects");
  UseLastValueOfRepeatedOptions(*de);
  BindRead(*de, *remove, false);
  BindTable(*de, *remove, true);
  de->callback([remove, &exit_status] {
    exit_status = Guarded([&] {
      RunDelete(*remove);
      return kExitOk;
    });
  });

  auto check = std::make_shared<ReadOptions>();
  CLI::App* ch =
      db->add_subcommand("check", "Walk every structure of a database and report faults");
  UseLastValueOfRepeatedOptions(*ch);
  BindRead(*ch, *check, false);
  // check passes RunCheck's own status through (0 sound, kExitProblemsFound when faults are
  // listed) instead of a fixed kExitOk.
  ch->callback([check, &exit_status] { exit_status = Guarded([&] { return RunCheck(*check); }); });
}

}  // namespace dlr::cli

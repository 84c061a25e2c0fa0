#!/usr/bin/python3
# Merges a letter as Writer does when its user prints it and answers "Ja" to the mail-merge
# question: through the data source and table that the document itself names, looked up by
# name in the LibreOffice profile given, into one PDF.
#
#   merge_own_source.py <letters-tool> <profile-folder> <document.odt> <pdf-file>
#
# Prints the data source and table the document names; exit status 0 merged, 1 failed.
import importlib.machinery
import importlib.util
import os
import shutil
import sys
import tempfile


def main(tool, profile, document, output):
    loader = importlib.machinery.SourceFileLoader("kalvor_letters", tool)
    found = importlib.util.spec_from_loader("kalvor_letters", loader)
    letters = importlib.util.module_from_spec(found)
    loader.exec_module(letters)
    uno = letters.load_uno()
    lo = letters.Office(uno.systemPathToFileUrl(os.path.abspath(profile)))
    try:
        url = uno.systemPathToFileUrl(os.path.abspath(document))
        desktop = lo.service("com.sun.star.frame.Desktop")
        doc = desktop.loadComponentFromURL(url, "_blank", 0, lo.props(Hidden=True))
        settings = doc.createInstance("com.sun.star.document.Settings")
        source = settings.CurrentDatabaseDataSource
        command = settings.CurrentDatabaseCommand
        command_type = settings.CurrentDatabaseCommandType
        masters = doc.getTextFieldMasters()
        named = set()
        for name in masters.getElementNames():
            if ".DataBase." in name:
                master = masters.getByName(name)
                named.add((master.DataBaseName, master.DataTableName, master.DataCommandType))
        doc.close(True)
        print("document: %s / %s / %d" % (source, command, command_type))
        if named != {(source, command, command_type)}:
            sys.stderr.write("the fields name other data: %s\n" % sorted(named))
            return 1
        context = lo.service("com.sun.star.sdb.DatabaseContext")
        if not context.hasByName(source):
            sys.stderr.write("data source %s is not registered\n" % source)
            return 1
        print("registered: %s" % context.getDatabaseLocation(source))
        target = tempfile.mkdtemp(prefix="merge-", dir=lo.scratch)
        merge = lo.service("com.sun.star.text.MailMerge")
        merge.DocumentURL = url
        merge.DataSourceName = source
        merge.Command = command
        merge.CommandType = command_type
        merge.OutputType = 2  # files
        merge.SaveAsSingleFile = True
        merge.SaveFilter = "writer_pdf_Export"
        merge.OutputURL = uno.systemPathToFileUrl(target)
        merge.FileNamePrefix = "Brief"
        merge.execute(())
        made = [name for name in os.listdir(target) if name.endswith(".pdf")]
        if len(made) != 1:
            sys.stderr.write("the merge made %s\n" % made)
            return 1
        shutil.move(os.path.join(target, made[0]), output)
    except Exception as e:
        sys.stderr.write("LibreOffice: %s\n" % getattr(e, "Message", str(e)))
        return 1
    finally:
        lo.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]) if len(sys.argv) == 5 else 2)

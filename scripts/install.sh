#!/usr/bin/env bash
# Makes an installation of the client and server shells in FOLDER, or brings one up to date:
#
#   bash scripts/install.sh FOLDER [--server ADDRESS:PORT] [--db CONNECTION]
#
#   FOLDER/registry.reg     registry export: Software\KRV\Corvantis ClientPath, ServerPath, ProfileType;
#                           the upgrader's switch Software\PLNQ\Quenmarrow GoAhead, off (the server
#                           module is used as built, and no run logs a missing switch)
#   FOLDER/CorvantisC.ini   client settings: the application server (127.0.0.1: in the host's process,
#                           else the daemon at ADDRESS:PORT), code pages, language
#   FOLDER/CorvantisS.ini   server settings: the company database ([DBE Setting] ConnectString)
#   FOLDER/MultiLanguage/   the language folders CHS, CHT, ENG
#   FOLDER/S_PKG/           the server modules' folder: the job's module ZPNR42S.so (a link into the
#                           build), which the host's GetFileList describes to the upgrader
#   FOLDER/DEMO.db          the company database (SQLite, made with krvmakedb) unless --db names one
#
# Without --db the company database is FOLDER/DEMO.db, made when missing. A database named by --db
# (a connection string, or the path of an SQLite file) is filled when it does not hold the company
# tables yet. Run it again at will: settings are rewritten, an existing company database is kept;
# when the database cannot be made, the settings are left as they were. KRV_BIN_DIR names the
# folder of krvmakedb (default build/bin).
set -euo pipefail

usage() {
    echo "usage: install.sh FOLDER [--server ADDRESS:PORT] [--db CONNECTION | SQLITE-FILE]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
case $1 in
    -h | --help) echo "usage: install.sh FOLDER [--server ADDRESS:PORT] [--db CONNECTION | SQLITE-FILE]"; exit 0 ;;
    -*) echo "install.sh: the FOLDER comes first, not $1" >&2; usage ;;
esac
folder=$1
shift
server=127.0.0.1:211
db=
while [ $# -gt 0 ]; do
    case $1 in
        --server) [ $# -ge 2 ] || usage; server=$2; shift 2 ;;
        --db) [ $# -ge 2 ] || usage; db=$2; shift 2 ;;
        *) echo "install.sh: unknown option $1" >&2; usage ;;
    esac
done
address=${server%:*}
port=${server##*:}
case $server in *:*) ;; *) port= ;; esac
case $port in '' | *[!0-9]*) echo "install.sh: no port in --server $server" >&2; exit 2 ;; esac
[ "$port" -ge 1 ] 2>/dev/null && [ "$port" -le 65535 ] || { echo "install.sh: port $port out of range in --server $server" >&2; exit 2; }
[ -n "$address" ] || { echo "install.sh: no address in --server $server" >&2; exit 2; }

bin=${KRV_BIN_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
# A path goes into the settings, and into a connection string, as it is.
settable_path() {
    case $1 in *\"* | *\\* | *\;*) echo "install.sh: a path with \", \\ or ; cannot go into the settings: $1" >&2; exit 2 ;; esac
}
folder=$(realpath -m -- "$folder")
settable_path "$folder"
# A plain file path is an SQLite database; the settings hold it whole, as the host may start anywhere.
case $db in
    '') db="Provider=SQLite;Data Source=$folder/DEMO.db;Database=DEMO" ;;
    *=*) ;;
    *) db=$(realpath -m -- "$db"); settable_path "$db"; db="Provider=SQLite;Data Source=$db;Database=DEMO" ;;
esac
mkdir -p "$folder"

# The database comes first: when it cannot be made, the settings stay as they were.
# krvmakedb refuses a database that already holds the company tables: that one is kept as it is.
if ! made=$("$bin/krvmakedb" "$db" 2>&1); then
    case $made in
        *"already holds"*) echo "install.sh: company database kept as it was" ;;
        *) echo "$made" >&2; rmdir "$folder" 2>/dev/null || true; exit 1 ;;
    esac
else
    echo "install.sh: $made"
fi

# Settings files are written whole and then moved into place, so a reader never sees half of one.
write() {
    printf '%s\r\n' "${@:2}" >"$1.new"
    mv -f "$1.new" "$1"
}

write "$folder/registry.reg" \
    'REGEDIT4' '' \
    '[HKEY_LOCAL_MACHINE\Software\KRV\Corvantis]' \
    "\"ClientPath\"=\"$folder/\"" \
    "\"ServerPath\"=\"$folder/\"" \
    '"ProfileType"="0"' '' \
    '[HKEY_LOCAL_MACHINE\Software\PLNQ\Quenmarrow]' \
    '"GoAhead"="0"'
write "$folder/CorvantisC.ini" \
    '[Server Information]' "ComputerName=$address" "ServerPort=$port" '' \
    '[CodePage]' 'UICodePage=936' 'DBCodePage=936' '' \
    '[Client Components]' 'LangType=CHS'
write "$folder/CorvantisS.ini" \
    '[Server Information]' "ComputerName=$address" "ServerPort=$port" '' \
    '[CodePage]' 'UICodePage=936' 'DBCodePage=936' '' \
    '[DBE Setting]' 'MainAlias=Vantor' 'MainDBName=DEMO' "ConnectString=$db"
mkdir -p "$folder/MultiLanguage/CHS" "$folder/MultiLanguage/CHT" "$folder/MultiLanguage/ENG" "$folder/S_PKG"
[ ! -f "$bin/ZPNR42S.so" ] || ln -sfn "$bin/ZPNR42S.so" "$folder/S_PKG/ZPNR42S.so"

echo "install.sh: installation in $folder (application server $address:$port)"
echo "install.sh: use it with KRV_REGISTRY_FILE=$folder/registry.reg"

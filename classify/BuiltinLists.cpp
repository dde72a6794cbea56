/*
 * Fills the classification lists from constant tables compiled into the program and offers the two
 * merge operations that do the filling. Table rows are flat, one pattern or one query parameter
 * each; the add functions fold rows of one name into a single definition, so several rows become
 * one list element. The list builders clear the list they are given, add the rows and then sort,
 * and the one exception to sorting last is the spider list. The only state kept between calls is
 * the source of new object ids, which engines draw on when they are added without an id. Lists are
 * passed in by the caller, and what goes into them from the tables is copied into strings.
 */
#include "classify/BuiltinLists.h"

#include <algorithm>
#include <cstring>

#include "base/kstring.h"

namespace {

// The next id the default source hands out. It runs on for the life of the program and is not
// reset when a list is rebuilt, so a second engine list built with the default source gets ids
// that follow those of the first.
unsigned int gs_dwNextID = 0;

// Returns the value before the increment, so the first id drawn is 0. That is a real id here,
// although 0 passed as dwID to fn_v_AddSearchEngine asks for a new one.
unsigned int DefaultNewID() { return gs_dwNextID++; }

// Is never null: it starts at the default, and fn_v_SetNewObjectIDSource puts the default back
// when it is given null. This is why fn_id_NewObjectID can call through it without a test.
PFN_NewObjectID gs_pfnNewID = &DefaultNewID;

// One pattern of an agent definition. A definition with several patterns is written as several
// rows with the same name, spelled identically down to the case. The link may be null, and only
// the link in the first row of a name reaches the list, so a link belongs in that row.
struct SAgentRow {
    const char* pcszName;
    const char* pcszPattern;
    const char* pcszLink;
};

// One query parameter of one host of an engine; rows with the same name and host fold into one
// host entry. Within such a group the charset of the last row wins, while the charset parameter
// comes from the first row alone, so both should be the same in all rows of a host. An empty
// charset parameter is stored as an empty string.
struct SEngineRow {
    const char* pcszName;
    const char* pcszHost;
    const char* pcszParam;
    const char* pcszCharset;
    const char* pcszCharsetParam;
};

// The order of names does not matter, since the list is sorted after it is built; the order of
// rows within a name becomes the order of its patterns. General and special patterns can stand
// side by side because the longest match wins: "Windows 98; Win 9x 4.90" gives Windows ME although
// "Windows 98" matches at the same place, and "Windows NT 5.1" gives Windows XP rather than
// Windows NT.
const SAgentRow gs_aOSRows[] = {
    {"AIX", "AIX", nullptr},
    {"Amiga", "AmigaOS", nullptr},
    {"BeOS", "BEOS", nullptr},
    {"FreeBSD", "FreeBSD", nullptr},
    {"HP Unix", "HP-UX", nullptr},
    {"IRIX", "IRIX", nullptr},
    {"Linux", "Linux", nullptr},
    {"Linux CentOS", "Linux*CentOS", nullptr},
    {"Linux Mandrake", "Linux*Mandrake", nullptr},
    {"Linux Mandriva", "Linux*Mandriva", nullptr},
    {"Linux RedHat", "Linux*Red Hat", nullptr},
    {"Linux RedHat", "Linux*Red_Hat", nullptr},
    {"Linux RedHat", "Linux*Red+Hat", nullptr},
    {"Linux Suse", "Linux*Suse", nullptr},
    {"Linux Ubuntu", "Linux*Ubuntu", nullptr},
    {"Mac OS", "Macintosh", nullptr},
    {"Mac OS", "Mac_PowerPC", nullptr},
    {"Mac OS", "Mac_PPC", nullptr},
    {"Mac OS", "Mac_68000", nullptr},
    {"MSN TV (WebTV)", "WebTV", nullptr},
    {"OpenBSD", "OpenBSD", nullptr},
    {"OS/2", "OS/2", nullptr},
    {"OSF1", "OSF1", nullptr},
    {"Sun OS", "SUN", nullptr},
    {"Symbian", "Symbian", nullptr},
    {"Windows 2000", "Windows NT 5.0", nullptr},
    {"Windows 2003", "Windows NT 5.2", nullptr},
    {"Windows 3.x", "Windows 3.1", nullptr},
    {"Windows 3.x", "Win16", nullptr},
    {"Windows 95", "Windows 95", nullptr},
    {"Windows 95", "Win95", nullptr},
    {"Windows 98", "Windows 98", nullptr},
    {"Windows 98", "Win98", nullptr},
    {"Windows Blackcomb", "Blackcomb", nullptr},
    {"Windows CE", "Windows CE", nullptr},
    {"Windows Longhorn", "Longhorn", nullptr},
    {"Windows ME", "Windows ME", nullptr},
    {"Windows ME", "WinME", nullptr},
    {"Windows ME", "Windows 98; Win 9x 4.90", nullptr},
    {"Windows NT", "Windows NT", nullptr},
    {"Windows NT", "WinNT4", nullptr},
    {"Windows Vista", "Windows NT 6.0", nullptr},
    {"Windows Win32s", "Win32", nullptr},
    {"Windows XP", "Windows NT 5.1", nullptr},
    {"Windows XP", "Windows XP", nullptr},
    {"Windows XP", "WinXP", nullptr},
    {"X Windows", "X Window", nullptr},
};

// Patterns that differ only in case, such as "Frontpage" and "FrontPage", are separate patterns,
// because the merge compares them byte for byte. Only patterns are trimmed, not names: the blank
// at the end of "Meta Products Offlinebrowser " is part of the stored name. A short pattern such
// as "DA" relies on the rule that no letter may follow a match.
const SAgentRow gs_aBrowserRows[] = {
    {"AppleWebKit", "AppleWebKit", "http://webkit.org/"},
    {"Avant Browser", "Avant Browser", "http://www.avantbrowser.com/"},
    {"AvantGo", "AvantGo", "http://www.avantgo.com/"},
    {"Download Demon/Netzip download manager", "Download Demon", nullptr},
    {"Download Express download manager", "Download Express", nullptr},
    {"Download Mage download manager", "DnloadMage", nullptr},
    {"Download Wonder download manager", "Download Wonder", nullptr},
    {"Downloadaccelerator", "DA", "http://www.speedbit.com/"},
    {"eCatch offline browser", "eCatch", nullptr},
    {"Elinks Unix/Linux text-based browser", "Elinks", "http://elinks.or.cz/"},
    {"EMailWolf E-mail collector", "EmailWolf", nullptr},
    {"Express Web Pictures image browser", "Express WebPictures", nullptr},
    {"FairAd user", "FairAd", nullptr},
    {"FileHound download manager", "FileHound", nullptr},
    {"Firefox", "Firefox", "http://www.mozilla.com/firefox/"},
    {"Galeon", "Galeon", "http://galeon.sourceforge.net/"},
    {"GetRight download manager", "GetRight", "http://www.getright.com/"},
    {"GNU file downloader", "Wget", "http://www.gnu.org/software/wget/"},
    {"Go!Zilla download manager", "Go!Zilla", nullptr},
    {"GotIt Web accelerator", "Go-Ahead-Got-It", nullptr},
    {"HTTPClient for Linux", "HTTPClient", nullptr},
    {"iCab MAC Web browser", "iCab", "http://www.icab.de/"},
    {"InstallShield DigitalWizard", "InstallShield", nullptr},
    {"JetCar/FlashGet download manager", "FlashGet", "http://www.flashget.com/"},
    {"JetCar/FlashGet download manager", "JetCar", nullptr},
    {"Jobo website downloading program", "JoBo", nullptr},
    {"Konqueror", "Konqueror", "http://www.konqueror.org/"},
    {"Link checking software via MNi-Net cable TV", "InternetLinkAgent", nullptr},
    {"Linkalarm link validation", "LinkAlarm", nullptr},
    {"Linkguard link validation", "Linkguard", nullptr},
    {"Links SQL directory management program", "gossamer-threads.com", "http://www.gossamer-threads.com/"},
    {"Lotus Notes browser", "Lotus-Notes", nullptr},
    {"Lynx Browser", "Lynx", "http://lynx.browser.org/"},
    {"Mass Downloader download manager", "Mass Downloader", nullptr},
    {"Maxthon", "Maxthon", "http://www.maxthon.com/"},
    {"Megaproxy user", "megaproxy.com", "http://www.megaproxy.com/"},
    {"Meta Products Offlinebrowser ", "Offline Explorer", "http://www.metaproducts.com/"},
    {"MS Frontpage", "Frontpage", nullptr},
    {"MS Frontpage", "FrontPage", nullptr},
    {"MyIE", "MyIE", nullptr},
    {"NetAnts download manager", "NetAnts", nullptr},
    {"Netcraft Web Server Survey", "Netcraft Web Server", "http://news.netcraft.com/"},
    {"Netlookout Internet notifier", "NetLookout", nullptr},
    {"NetMechanic link checker", "NetMechanic", "http://www.netmechanic.com/"},
    {"Netprospector metasearch software", "Netprospector", nullptr},
    {"Novell Border Manager security suite", "BorderManager", nullptr},
    {"OmniWeb Mac browser", "OmniWeb", "http://www.omnigroup.com/"},
    {"Opera", "Opera", "http://www.opera.com/"},
    {"PagmIEDownload", "PagmIEDownload", nullptr},
    {"Pavuk web downloading program", "pavuk", nullptr},
    {"PerMan Surfer", "PerMan Surfer", nullptr},
    {"Powermarks bookmark manager", "Powermarks", nullptr},
    {"Proxy Server", "Dual Proxy", nullptr},
    {"Proxy Server", "MSProxy", nullptr},
    {"Proxy Server", "Planet-Share", nullptr},
    {"Proxy Server", "Proxy Server", nullptr},
    {"Python URL fetcher", "Python", "http://www.python.org/"},
    {"RealDownload download manager", "RealDownload", nullptr},
    {"Safari", "Safari", "http://www.apple.com/safari/"},
    {"SiteKiosk public terminal browser", "SiteKiosk", nullptr},
    {"Smartdownload download manager", "SmartDownload", nullptr},
    {"Snap Home server", "snapserver.com", nullptr},
    {"SQ Webscanner Mac download manager", "SQ Webscanner", nullptr},
    {"Stamina donwload manager", "Stamina", nullptr},
    {"TafWeb link checking program", "LinkProver", nullptr},
    {"Targetblaster user link validation", "targetblaster", nullptr},
    {"Teleport download manager", "Teleport Pro", "http://www.tenmax.com/"},
    {"URL Search+ search software", "Search+", nullptr},
    {"Web Bandit personal search software", "webbandit", nullptr},
    {"Web Thief Site Grabber", "UtilMind", nullptr},
    {"Web Trends link analyzer", "WebTrends", nullptr},
    {"WebCapture", "WebCapture", nullptr},
    {"WebCollector", "NEWT ActiveX", nullptr},
    {"WebCopier offline browser", "WebCopier", nullptr},
    {"Webreaper download manager", "WebReaper", nullptr},
    {"Webster Pro Web Browser Control Object", "Webster Pro", nullptr},
    {"WebTV", "WebTV", nullptr},
    {"WebWasher ad filter", "WebWasher", nullptr},
    {"WebZip offline browser", "WebZIP", nullptr},
    {"Windows HTTP Services", "WinHttpRequest", nullptr},
    {"WWWoffle download manager", "WWWOFFLE", nullptr},
};

// Since a spider is stored by its position in the sorted list, the set of names here must stay as
// it is. A new name that sorts before "Zeus Spider" would move that entry and others behind it by
// one, and stored visitors would then show the wrong spider. Another pattern for an existing name
// is harmless to positions, because it joins that definition; a spider with a new name goes at the
// end of the recent rows.
const SAgentRow gs_aSpiderRows[] = {
    {"163BLOG  RSS Spider", "163BLOG", nullptr},
    {"A FDSE Spider (xav.com)", "FDSE", "http://www.xav.com/scripts/search/"},
    {"Aladin.de Spider", "Aladin/3.324", nullptr},
    {"Alexa crawler", "alexa.com", "http://www.alexa.com/"},
    {"Alexa Spider", "ia_archiver", "http://www.alexa.com/"},
    {"Allesklar.de Spider", "Allesklar", nullptr},
    {"Altavista Spider", "AltaVista", nullptr},
    {"Altavista Spider", "Scooter", nullptr},
    {"Altavista Spider", "Mercator", nullptr},
    {"AOL Sureseeker search plugin", "sureseeker.com", nullptr},
    {"Aport Spider", "Aport", nullptr},
    {"Ask Jeeves Spider", "Ask Jeeves", "http://about.ask.com/"},
    {"ASPSeek search engine software Spider", "ASPSeek", nullptr},
    {"BaiDu Spider", "BaiDuSpider", "http://www.baidu.com/search/spider.htm"},
    {"BaiDu Spider", "Baiduspider", nullptr},
    {"Bigfoot Spider", "bigfoot.com", nullptr},
    {"CazoodleBot Spider", "CazoodleBot", nullptr},
    {"Cogent user Spider", "flunky", nullptr},
    {"Cuil Twiceler Spider", "twiceler", nullptr},
    {"Diggit! Spider", "Digger", nullptr},
    {"Direct Hit Robot", "EZResult", nullptr},
    {"DMOZ Open Directory link crawler", "loopimprovements", "http://www.dmoz.org/"},
    {"DMOZ Open Directory link crawler", "Robozilla", nullptr},
    {"DoCoMo Spider", "DoCoMo", nullptr},
    {"Dream Train Internet search Spider", "Internet Ninja", nullptr},
    {"Echo.fr crawler", "TrueRobot", nullptr},
    {"Echo.fr Spider", "EchO", nullptr},
    {"EroCrawler adult search Spider", "EroCrawler", nullptr},
    {"Euroseek spider", "euroseek.net", nullptr},
    {"Excite Spider", "ArchitextSpider", nullptr},
    {"Fast/Alltheweb crawler", "FAST-WebCrawler", nullptr},
    {"Fast/Alltheweb crawler", "FastCrawler", nullptr},
    {"Findsame / Digital-Integrity Spider", "DIIbot", nullptr},
    {"Fireball Spider", "KIT-Fireball", nullptr},
    {"Fireflysearch.com Spider", "Firefly", nullptr},
    {"Galaxy Spider", "galaxy.com", nullptr},
    {"Gigabot Spider", "Gigabot", "http://www.gigablast.com/spider.html"},
    {"Google image crawler", "Googlebot-Image", "http://www.google.com/bot.html"},
    {"Google Spider", "Googlebot/", "http://www.google.com/bot.html"},
    {"Google WAP Spider", "WAPToolkit/1.2 googlebot", nullptr},
    {"Gseek Spider", "LEIA", nullptr},
    {"HomePageSearch Spider", "HomePageSearch", nullptr},
    {"Indonesia Interactive Web-portal Spider", "Indonesia Interactive", nullptr},
    {"Infoseek Spider", "InfoSeek", nullptr},
    {"Infoseek Spider", "Ultraseek", nullptr},
    {"Inktomi ( Hotbot, Snap etc.) Spider", "BSDSeek", nullptr},
    {"Inktomi ( Hotbot, Snap etc.) Spider", "Inktomi", nullptr},
    {"Inktomi ( Hotbot, Snap etc.) Spider", "inktomi", nullptr},
    {"Inria Spider", "inria.fr", nullptr},
    {"Inria Spider", "inrialpes.fr", nullptr},
    {"Internetseer Web site monitoring Spider", "InternetSeer", "http://www.internetseer.com/"},
    {"Internetseer Web site monitoring Spider", "OliverPerry", nullptr},
    {"Internetseer Web site monitoring Spider", "internetseer", nullptr},
    {"IRL ramBot Spider", "ramBot", nullptr},
    {"Kenjin Spider", "Kenjin", nullptr},
    {"Korea Telecom Search Spider", "NABOT", nullptr},
    {"Korea Telecom Search Spider", "nabot", nullptr},
    {"Korea Telecom Search Spider", "kt.co.kr", nullptr},
    {"Lexibot (exMataHari) search software Spider", "LexiBot", nullptr},
    {"Lexibot (exMataHari) search software Spider", "Mata Hari", nullptr},
    {"Links2Go Spider", "Links2Go", nullptr},
    {"LookSmart.com Spider", "looksmart.com", "http://www.looksmart.com/"},
    {"Lycos spider", "Lycos", nullptr},
    {"Media Find crawler", "MediaCrawler", nullptr},
    {"Media Search Spider", "MediaSearch", nullptr},
    {"MSIECrawler", "MSIECrawler", nullptr},
    {"MSN Spider", "msnbot", "http://search.msn.com/msnbot.htm"},
    {"NEC Spider", "NEC", nullptr},
    {"Northernlight Spider", "Gulliver", nullptr},
    {"NTT Directory Spider", "nttdirectory", nullptr},
    {"Openfind bot", "Openfind", nullptr},
    {"OpenPortal4U Spider", "DigOut4U", nullptr},
    {"OpenText crawler", "OpenTextSiteCrawler", nullptr},
    {"PSbot Spider", "psbot", nullptr},
    {"Search4free Spider", "lwp-trivial", nullptr},
    {"Seed Search Spider", "GAIS Robot", nullptr},
    {"Singingfish.com asterias Spider", "asterias", nullptr},
    {"Sogou Spider", "Sogou", "http://www.sogou.com/docs/help/webmasters.htm"},
    {"Sogou Spider", "sogou", nullptr},
    {"Speedy Spider", "Speedy", nullptr},
    {"Supersnooper Spider", "SuperSnooper", nullptr},
    {"Voila.fr Spider", "KE_", nullptr},
    {"VOILA.fr Spider", "VoilaBot", "http://www.voila.com/"},
    {"W3C HTML-Code Validator", "W3C_Validator", "http://validator.w3.org/"},
    {"Web.de Spider", "obot", nullptr},
    {"Web.de Spider", "QXW03018", nullptr},
    {"WhatUSeek / Chubba Spider", "whatUseek", nullptr},
    {"Wholeweb Spider", "wholeweb", nullptr},
    {"Wisenut Spider", "ZyBorg", nullptr},
    {"Wisewire domain checker", "WiseWire", nullptr},
    {"Yahoo Spider", "Yahoo! Slurp", "http://help.yahoo.com/help/us/ysearch/slurp"},
    {"Yahoo-MMCrawler", "Yahoo-MMCrawler", nullptr},
    {"YodaoBot Spider", "YodaoBot", "http://www.yodao.com/help/webmaster/spider/"},
    {"Zeus Spider", "zeus", nullptr},
};

// Definitions for the agents of today's clients and robots, added after the
// lists above were first stored. A data file of an older version gains them
// (fn_v_AddRecentAgentData). Each is named right by the matching: the
// longest pattern at a position wins, and the last match of a kind in the
// text. "Android" follows "Linux" in an agent, "Safari/537.36" follows
// "Chrome/" (Safari itself sends another build number), "Edg" and "OPR"
// follow "Safari/537.36".
const SAgentRow gs_aRecentOSRows[] = {
    {"Windows 7", "Windows NT 6.1", nullptr},  {"Windows 8", "Windows NT 6.2", nullptr},
    {"Windows 8.1", "Windows NT 6.3", nullptr}, {"Windows 10", "Windows NT 10.0", nullptr},
    {"Android", "Android", nullptr},           {"iOS", "iPhone", nullptr},
    {"iOS", "iPad", nullptr},
};
// Edge needs a row for each spelling because a pattern is not accepted when a letter follows it:
// "Edg" matches in "Edg/120" but not in "Edge/18", "EdgA/" or "EdgiOS/". The four rows become one
// definition, which takes its link from the first. "OPR" creates no new definition where "Opera"
// is already in the list; it becomes a further pattern of that one.
const SAgentRow gs_aRecentBrowserRows[] = {
    {"Chrome", "Safari/537.36", "https://www.google.com/chrome/"},
    {"Edge", "Edg", "https://www.microsoft.com/edge"},
    {"Edge", "Edge", nullptr},
    {"Edge", "EdgA", nullptr},
    {"Edge", "EdgiOS", nullptr},
    {"Opera", "OPR", nullptr},
};
// Day files and the live visitor file store a visitor's spider by its
// position in the spider list: these always follow the older ones.
const SAgentRow gs_aRecentSpiderRows[] = {
    {"Bing Spider", "bingbot", "http://www.bing.com/bingbot.htm"},
    {"Yandex Spider", "YandexBot", "http://yandex.com/bots"},
    {"DuckDuckGo Spider", "DuckDuckBot", "https://duckduckgo.com/duckduckbot"},
};

// Six patterns that fold into three definitions. After sorting without regard to case they are
// numbered Code Red 1, Nimda 2 and NSIISlog 3. The numbers come from the positions, so a new name
// that sorts between these changes the ids of those after it.
const SAgentRow gs_aAttackRows[] = {
    {"Possible Code Red Attack", "default.ida", nullptr},
    {"Possible Code Red Attack", "/null.idq", nullptr},
    {"Possible Nimda Attack", "cmd.exe", nullptr},
    {"Possible Nimda Attack", "root.exe", nullptr},
    {"Possible NSIISlog.DLL Remote Buffer Overflow Attack", "/nsiislog.dll", nullptr},
    {"Possible NSIISlog.DLL Remote Buffer Overflow Attack", "/sumthin", nullptr},
};

// Host texts are matched at a word start of the lower-cased referrer host
// and must end where a non-letter follows ("google" finds www.google.com
// and google.co.uk, not googlex.com).
const SEngineRow gs_aEngineRows[] = {
    {"3721", "3721", "name=", "gb2312", ""},
    {"3721", "3721", "p=", "gb2312", ""},
    {"About", "about", "terms=", "en_us", ""},
    {"Aladin", "aladin", "searchtext=", "en_us", ""},
    {"All The Web", "alltheweb", "q=", "en_us", ""},
    {"All The Web", "alltheweb", "query=", "en_us", ""},
    {"AltaVista", "altavista", "q=", "utf8", ""},
    {"AltaVista", "altavista", "kw=", "utf8", ""},
    {"AltaVista", "altavista", "ss=", "utf8", ""},
    {"AltaVista", "av", "q=", "utf8", ""},
    {"AltaVista", "raging", "q=", "utf8", ""},
    {"AltaVista", "altavista.digital", "q=", "utf8", ""},
    {"AltaVista", "search.altavista", "q=", "utf8", ""},
    {"AOL", "aol", "query=", "utf8", ""},
    {"AOL", "aol", "search=", "utf8", ""},
    {"AOL", "aol", "s=", "utf8", ""},
    {"Ask Jeeves", "ask", "ask=", "utf8", ""},
    {"Ask Jeeves", "ask", "metaengine=", "utf8", ""},
    {"BaiDu", "baidu", "word=", "gb2312", "ie="},
    {"BaiDu", "baidu", "wd=", "gb2312", "ie="},
    {"BaiDu", "baidu", "kw=", "gb2312", "ie="},
    {"Bing", "bing", "q=", "utf8", ""},
    {"China Search", "chinasearch", "word=", "en_us", ""},
    {"Clusty.com", "clusty", "query=", "en_us", ""},
    {"CMPNet", "cmpnet", "querytext=", "en_us", ""},
    {"CNET", "cnet", "query=", "utf8", ""},
    {"CNET", "cnet", "what=", "utf8", ""},
    {"CNET", "cnet", "q=", "utf8", ""},
    {"Crawler", "crawler", "query=", "en_us", ""},
    {"Cuil", "cuil", "q=", "en_us", ""},
    {"Cyworld", "cyworld", "query=", "euc-kr", ""},
    {"Daum", "daum", "q=", "euc-kr", ""},
    {"Deja News", "deja", "qry=", "en_us", ""},
    {"Dmoz", "dmoz", "cat=", "utf8", ""},
    {"Dmoz", "dmoz", "search=", "utf8", ""},
    {"Dogpile", "dogpile", "q=", "en_us", ""},
    {"eBlast", "eblast", "searchwd=", "en_us", ""},
    {"EuroSeek", "euroseek", "query=", "en_us", ""},
    {"Excite", "excite", "search=", "en_us", ""},
    {"Excite", "excite", "s=", "en_us", ""},
    {"FastSearch", "alltheweb", "query=", "utf8", ""},
    {"FastSearch", "alltheweb", "q=", "utf8", ""},
    {"Froogle", "froogle", "q=", "utf8", ""},
    {"Gee-Wiz", "geewiz", "search=", "en_us", ""},
    {"Google", "google", "q=", "utf8", "ie="},
    {"Google", "google", "as_q=", "utf8", "ie="},
    {"Google", "google", "query=", "utf8", "ie="},
    {"Google", "google", "p=", "utf8", "ie="},
    {"Google", "google", "as_epq", "utf8", "ie="},
    {"Google", "216.239", "q=", "utf8", "ie="},
    {"GoTo", "goto", "keywords=", "en_us", ""},
    {"HotBot", "hotbot", "query=", "utf8", ""},
    {"HotBot", "hotbot", "mt=", "utf8", ""},
    {"HotBot", "hotbot", "aw0=", "utf8", ""},
    {"iAsk", "iask", "k=", "gb2312", ""},
    {"InfoSeek", "infoseek", "search=", "en_us", ""},
    {"InfoSeek", "infoseek", "qt=", "en_us", ""},
    {"Iwon", "iwon", "searchfor=", "en_us", ""},
    {"Iwon", "iwon", "1b=", "en_us", ""},
    {"Iwon", "iwon", "2b=", "en_us", ""},
    {"Live Search", "search.live", "q=", "utf8", ""},
    {"Look Smart", "looksmart", "key=", "en_us", ""},
    {"Look Smart", "looksmart", "qt=", "en_us", ""},
    {"Lycos", "lycos", "query=", "utf8", ""},
    {"Lycos", "lycos", "keword=", "utf8", ""},
    {"Magellan", "magellan", "query=", "en_us", ""},
    {"Magellan", "magellan", "search=", "en_us", ""},
    {"Mamma", "mamma", "query=", "en_us", ""},
    {"MetaCrawler", "metacrawler", "q=", "en_us", ""},
    {"MetaCrawler", "metacrawler", "general=", "en_us", ""},
    {"MetaCrawler", "go2net", "general=", "en_us", ""},
    {"MSN", "search.msn", "q=", "utf8", ""},
    {"MSN", "search.msn", "MT=", "utf8", ""},
    {"MSN", "search.msn", "string=", "utf8", ""},
    {"MSN", "msn", "q=", "utf8", ""},
    {"MSN", "msn", "mt=", "utf8", ""},
    {"MSN", "msn", "qry=", "utf8", ""},
    {"MyStore", "MyStore", "user_action=", "en_us", ""},
    {"Naver", "naver", "query=", "euc-kr", ""},
    {"NetEase", "so.163", "q=", "gb2312", ""},
    {"NetEase", "so.163", "key=", "gb2312", ""},
    {"Netscape", "netscape", "query=", "en_us", ""},
    {"Netscape", "netscape", "search=", "en_us", ""},
    {"Netscape", "netcenter", "query=", "en_us", ""},
    {"NorthernLight", "northernlight", "qr=", "en_us", ""},
    {"NorthernLight", "northernlight", "qt=", "en_us", ""},
    {"NorthernLight", "northernlight", "qu=", "en_us", ""},
    {"Overture", "overture", "Keywords=", "utf8", ""},
    {"Pathfinder", "pathfinder", "q=", "en_us", ""},
    {"PKU Search", "pku", "word=", "en_us", ""},
    {"PlanetSearch", "planetsearch", "text=", "en_us", ""},
    {"Qihoo", "qihoo", "kw=", "gb2312", ""},
    {"Real Names", "realnames", "realname=", "en_us", ""},
    {"REX Skyline", "skyline", "terms=", "en_us", ""},
    {"SavvySearch", "savvysearch", "sortkey=", "en_us", ""},
    {"SavvySearch", "savvysearch", "q=", "en_us", ""},
    {"Scrub the Web", "scrubtheweb", "keyword=", "en_us", ""},
    {"Search.com", "search.com", "q=", "utf8", ""},
    {"Searchhound", "searchhound", "quicktext=", "en_us", ""},
    {"Searchopolis", "searchopolis", "request=", "en_us", ""},
    {"Sina.com.cn", "sina", "word=", "gb2312", ""},
    {"Sina.com.cn", "sina", "keywords=", "gb2312", ""},
    {"Sina.com.cn", "sina", "query=", "gb2312", ""},
    {"Sina.com.cn", "sina", "_searchkey=", "gb2312", ""},
    {"Sina.com.cn", "search.sina", "key=", "gb2312", ""},
    {"Sina.com.cn", "search.sina", "k=", "gb2312", ""},
    {"Snap", "snap", "keyword=", "en_us", ""},
    {"Snap", "snap", "kw=", "en_us", ""},
    {"Snap", "snap", "ak0=", "en_us", ""},
    {"Sogou.com", "sogou", "query=", "gb2312", "ie="},
    {"Sogou.com", "sogou", "what=", "gb2312", "ie="},
    {"Sohu.com", "sohu", "name=", "en_us", ""},
    {"Sohu.com", "sohu", "query=", "en_us", ""},
    {"Sohu.com", "sohu", "key_word=", "en_us", ""},
    {"Soso.com", "soso", "w=", "gb2312", ""},
    {"Soso.com", "soso", "word=", "gb2312", ""},
    {"SuperShareware", "supershareware", "s=", "en_us", ""},
    {"Teoma", "teoma", "q=", "utf8", ""},
    {"Thunderstone", "thunderstone", "q=", "en_us", ""},
    {"Thunderstone", "thunderstone", "arg=", "en_us", ""},
    {"Thunderstone", "thunderstone", "query=", "en_us", ""},
    {"Tom.com", "search.tom", "word=", "gb2312", ""},
    {"TuCowsSearch", "TuCows", "word=", "en_us", ""},
    {"Virgilio", "virgilio", "qs=", "en_us", ""},
    {"Web.de", "suche.web", "su=", "en_us", ""},
    {"WebCrawler", "webcrawler", "text=", "en_us", ""},
    {"WebCrawler", "webcrawler", "searchtext=", "en_us", ""},
    {"WebCrawler", "webcrawler", "search=", "en_us", ""},
    {"Webtrends Net", "webtrends", "tugroup=", "en_us", ""},
    {"Yahoo", "yahoo", "p=", "en_us", "ei="},
    {"Yahoo", "yahoo", "va=", "en_us", "ei="},
    {"Yahoo", "cn.yahoo", "keyword=", "gb2312", ""},
    {"Zhongsou.com", "zhongsou", "w=", "gb2312", ""},
};

// The table size N is deduced from the array reference, so a table can grow without a count to
// maintain. The list is neither cleared nor sorted here, which lets callers add several tables in
// turn and lets fn_v_AddRecentAgentData extend a list whose order must stay.
template <size_t N>
void AddAgentRows(kvector<CAgentSpecialData>& vec, const SAgentRow (&aRows)[N]) {
    for (const SAgentRow& r : aRows) fn_v_AddAgentData(vec, r.pcszName, r.pcszPattern, r.pcszLink);
}

// Builds a list from a single table. Callers that combine two tables before sorting do these steps
// themselves, since rows added after this call stay unsorted at the end; the spider list makes use
// of exactly that.
template <size_t N>
void BuildAgentList(kvector<CAgentSpecialData>& vec, const SAgentRow (&aRows)[N]) {
    // Without this, rows would merge into whatever the list held before, and old definitions would
    // survive the rebuild.
    vec.clear();
    AddAgentRows(vec, aRows);
    // Sorting can wait until all rows are in, because the merge finds a name by walking the whole
    // list and does not depend on its order.
    std::sort(vec.begin(), vec.end(), fn_i_CompareAgentSpecialData);
}

}  // namespace

// These constants get external linkage only through the extern declarations in the header; a const
// pointer defined at namespace scope without them would be local to this unit. Their values repeat
// the "Bing" row of the engine table and must change together with it, otherwise a list upgraded
// with them would differ from a newly built one.
const char* const g_pcszBingName = "Bing";
const char* const g_pcszBingHost = "bing";
const char* const g_pcszBingParam = "q=";
const char* const g_pcszBingCharset = "utf8";

// Affects only ids drawn from now on; engines already in a list keep theirs. It therefore has to
// run before the engine list is built if those ids are to come from the program's own counter. The
// pointer is a plain global without any locking.
void fn_v_SetNewObjectIDSource(PFN_NewObjectID pfn) { gs_pfnNewID = pfn ? pfn : &DefaultNewID; }

unsigned int fn_id_NewObjectID() { return gs_pfnNewID(); }

// Walks the list for the name and either extends that definition or appends a new one. For
// example, the first "Linux RedHat" row creates the definition with "Linux*Red Hat", and the next
// two rows add "Linux*Red_Hat" and "Linux*Red+Hat", leaving one definition with three patterns. A
// null name or pattern is taken as empty, and an empty pattern is stored like any other.
void fn_v_AddAgentData(kvector<CAgentSpecialData>& vec, const char* pcszName, const char* pcszPattern,
                       const char* pcszLink) {
    // The trimming comes before the duplicate test, so a pattern that differs from a listed one
    // only in outer blanks is not added a second time.
    std::string strPattern = trim(pcszPattern ? pcszPattern : "");
    std::string strName = pcszName ? pcszName : "";
    for (CAgentSpecialData& d : vec) {
        // The comparison is exact, unlike the sort, which ignores case. "Voila.fr Spider" and
        // "VOILA.fr Spider" thus remain two definitions, and correcting the case of one would
        // merge them and shift the positions of the spiders that follow.
        if (d.m_strName != strName) continue;
        if (std::find(d.m_vecIncStr.begin(), d.m_vecIncStr.end(), strPattern) == d.m_vecIncStr.end())
            d.m_vecIncStr.push_back(strPattern);
        // Leaves with the definition's own link unchanged; pcszLink counts only when the
        // definition is created. Returning here also means that adding the same row twice has no
        // effect.
        return;
    }
    CAgentSpecialData d;
    d.m_strName = strName;
    if (pcszLink) d.m_strLinkText = pcszLink;
    d.m_vecIncStr.push_back(strPattern);
    vec.push_back(d);
}

// Works on two levels: first the engine by name, then the host entry within that engine. The rows
// for "3721" show both: the first creates the engine and its host entry with "name=", the second
// finds both and only adds "p=". For "AltaVista" the host "av" is new, so the same engine gains a
// second host entry.
void fn_v_AddSearchEngine(kvector<CSearchEngineData>& vec, const char* pcszName, const char* pcszHost,
                          const char* pcszParam, const std::string& strCharset, const char* pcszCharsetParam,
                          unsigned int dwID) {
    std::string strName = pcszName ? pcszName : "";
    std::string strHost = pcszHost ? pcszHost : "";
    std::string strParam = pcszParam ? pcszParam : "";
    CSearchEngineData* pEngine = nullptr;
    for (CSearchEngineData& e : vec)
        if (e.m_strName == strName) {
            pEngine = &e;
            break;
        }
    if (!pEngine) {
        CSearchEngineData e;
        e.m_strName = strName;
        // An id is drawn only when the engine is new, so the counter advances once per engine and
        // not once per row. When the name is found, dwID is ignored and the engine keeps the id it
        // has.
        e.mfn_v_SetID(dwID ? dwID : fn_id_NewObjectID());
        vec.push_back(e);
        // The pointer must refer to the element inside the list and not to the local e, because
        // the host entry is added through it below. It is taken after the append, as growing the
        // list may move its elements, and it is not kept beyond this call.
        pEngine = &vec.back();
    }
    // Hosts are compared within this engine only. "alltheweb" therefore exists twice, under "All
    // The Web" and under "FastSearch", each with its own charset and parameters.
    for (CSearchEngineSpecialData& s : pEngine->m_vecSpecial) {
        if (s.m_strURLID != strHost) continue;
        // Overwrites the charset even when the parameter is already listed, so a repeated call can
        // be used to change the charset of a host. The parameter list only grows, and keeps the
        // order in which parameters were added.
        s.m_strDefCodePageID = strCharset;
        if (std::find(s.m_vecPhraseHeader.begin(), s.m_vecPhraseHeader.end(), strParam) == s.m_vecPhraseHeader.end())
            s.m_vecPhraseHeader.push_back(strParam);
        return;
    }
    CSearchEngineSpecialData s;
    s.m_strURLID = strHost;
    s.m_strDefCodePageID = strCharset;
    // The one place where the charset parameter is set. A later row for the same host cannot
    // supply it, so "ie=" has to be present in the first "google" row. Null becomes an empty
    // string.
    s.m_strCodePageHeader = pcszCharsetParam ? pcszCharsetParam : "";
    s.m_vecPhraseHeader.push_back(strParam);
    pEngine->m_vecSpecial.push_back(s);
}

// Replaces the whole array, so groups or extensions the user has changed are lost. The group order
// is fixed by the two parallel tables below: name i belongs to extension row i.
void fn_v_ResetFileTypeArray(kvector<CFileType>& vec) {
    static const char* const s_aNames[5] = {"Page Files", "Download Files", "Image Files", "Video Files",
                                            "Audio Files"};
    // Each row ends with a null pointer, which is what stops the copy loop. The first two rows
    // hold 24 extensions plus the null and so fill all 25 places; adding one there means raising
    // the row size. Dropping the null to make room would compile, but the loop would run on past
    // the end of the row.
    static const char* const s_aExt[5][25] = {
        {"htm", "html", "shtm", "shtml", "asp",   "aspx", "xml", "xhtml", "xsl",  "cfm",  "htx", "htmls", "phtml",
         "jsp", "php",  "php3", "wml",   "lhtml", "pl",   "cgi", "cfm",   "acgi", "srch", "qry", nullptr},
        {"exe", "zip", "rar", "pdf", "z",   "tar", "tgz", "gz",  "lha", "arj", "cab", "bin",  "ps",
         "rpm", "bz",  "bz2", "wrl", "bin", "psd", "psp", "dll", "com", "txt", "lng", nullptr},
        {"jpg", "png", "gif", "jpeg", nullptr},
        {"mov", "mpg", "mpeg", "mpe", "avi", "asf", "asx", "wmv", "rm", "qt", "m2v", "m1v", "vob", "flv", nullptr},
        {"wav", "au", "snd", "mid", "midi", "mp3", "ram", "aiff", "ra", "wma", "mp2", "ac3", "mpa", "vqf", nullptr},
    };
    // Clearing first matters, because resizing alone would keep existing groups and the loop would
    // append the built-in extensions to those already there.
    vec.clear();
    // Six groups are created but the loop fills only indexes 0 to 4; the last one keeps the state
    // its default construction gives it.
    vec.resize(6);
    for (int i = 0; i < 5; ++i) {
        vec[i].m_strName = s_aNames[i];
        for (int k = 0; s_aExt[i][k]; ++k) vec[i].m_vecExt.push_back(s_aExt[i][k]);
    }
}

// Passes 0 as the id for every row, so ids are drawn in table order while the list is built. The
// sort afterwards moves whole engines, ids included, so an id stays with its engine and says
// nothing about its position. Calling this again draws new ids, which no longer fit references to
// the earlier ones.
void fn_v_InitSearchEngineData(kvector<CSearchEngineData>& vec) {
    vec.clear();
    // Room for more engines than the table yields, so the list need not grow while rows are added.
    // It is no limit.
    vec.reserve(128);
    for (const SEngineRow& r : gs_aEngineRows)
        fn_v_AddSearchEngine(vec, r.pcszName, r.pcszHost, r.pcszParam, r.pcszCharset, r.pcszCharsetParam, 0);
    std::sort(vec.begin(), vec.end(), fn_i_CompareSearchEngineData);
}

// Both tables go in before the sort, so recent systems take their place by name: "Windows 10"
// lands ahead of "Windows 2000". In a list upgraded by fn_v_AddRecentAgentData new names stand at
// the end instead, so code should not expect one order for both.
void fn_v_InitOSData(kvector<CAgentSpecialData>& vec) {
    vec.clear();
    AddAgentRows(vec, gs_aOSRows);
    AddAgentRows(vec, gs_aRecentOSRows);
    std::sort(vec.begin(), vec.end(), fn_i_CompareAgentSpecialData);
}

// The older spiders are sorted first and the recent ones appended without another sort. Sorting at
// the end, as the other lists do, would put "Bing Spider" near the front and shift the spiders
// behind it. The result matches an older stored list after its upgrade, provided that list still
// holds the same older spiders in the same order.
void fn_v_InitSpiderData(kvector<CAgentSpecialData>& vec) {
    BuildAgentList(vec, gs_aSpiderRows);
    AddAgentRows(vec, gs_aRecentSpiderRows);
}

// The recent rows are added before the sort, which lets "OPR" join the "Opera" definition of the
// first table and places "Chrome" and "Edge" by name.
void fn_v_InitBrowserData(kvector<CAgentSpecialData>& vec) {
    vec.clear();
    AddAgentRows(vec, gs_aBrowserRows);
    AddAgentRows(vec, gs_aRecentBrowserRows);
    std::sort(vec.begin(), vec.end(), fn_i_CompareAgentSpecialData);
}

// Can be run on a list that already has these definitions: names and patterns that are found are
// left alone, so a second run adds nothing. A definition that exists under one of these names
// keeps its link and gains only missing patterns. One that was removed from the list is added
// again, at the end.
void fn_v_AddRecentAgentData(kvector<CAgentSpecialData>& os, kvector<CAgentSpecialData>& spiders,
                             kvector<CAgentSpecialData>& browsers) {
    AddAgentRows(os, gs_aRecentOSRows);
    AddAgentRows(spiders, gs_aRecentSpiderRows);
    AddAgentRows(browsers, gs_aRecentBrowserRows);
}

// The numbering has to follow the sort, as the ids are taken from the final positions.
void fn_v_InitServerAttackData(kvector<CAgentSpecialData>& vec) {
    BuildAgentList(vec, gs_aAttackRows);
    fn_v_NumberServerAttacks(vec);
}

// Overwrites whatever ids the definitions carried, including loaded ones. The first definition
// gets 1 and the third gets 3, so 0 is never assigned here. Any later insertion, removal or
// reordering calls for another run, and ids already stored in statistics keep their meaning only
// while the order of the definitions stays the same.
void fn_v_NumberServerAttacks(kvector<CAgentSpecialData>& vec) {
    for (size_t i = 0; i < vec.size(); ++i) vec[i].mfn_v_SetID(static_cast<uint32_t>(i + 1));
}

	ver=263680
	debugmode=0
	<option>
		launchbrowser=1
		checknewversion=1
		deflocale="C.UTF-8" 
		<reportexport>
			3dchart=1
		# Date Format :
		# 0 : Auto detect
		# 1 : YMD
		# 2 : YDM
		# 3 : DMY
		# 4 : MDY
		# 
			dateformat=0
			itemcountintable=50
			itemcountinlinechart=6
			itemcountinhorzbarchart=20
			itemcountinpiechart=12
			displayfileaslink=1
		</reportexport>
		<email>
		# SMTP server info
			server="" 
			mailfrom="" 
			replyto="" 
			account="" 
			password="" 
			requireauth=0
			securepin=0
		</email>
		<analyze>
			converfilenametolowcase=0
			ignoreparameter=1
			trackfilelimit=100
			maxpathdepth=20
			cpupercent=1.000000
			datasavefactor=2
		</analyze>
		<pagetitle>
			cachetitle=1
			cachedays=30
			cachecount=1000
		</pagetitle>
		<intranet>
		# Intranet configuration
		# Examples:
		# <iprecord>
		# 	<iprange>
		# 		<startip>
		# 			addr="192.168.1.0"
		# 		</startip>
		# 		<endip>
		# 			addr="192.168.1.255"
		# 		</endip>
		# 	</iprange>
		# 	deptname="Sales" #Dept. Name
		# 	domain="sales.example.com"
		# 	isp="Example Networks"
		# 	country=225 #United States (the country ids are listed in the country id file)
		# 	state="California"
		# 	city="San Jose"
		# </iprecord>
		# <iprecord>
		# 	<iprange>
		# 		<startip>
		# 			addr="192.168.2.0"
		# 		</startip>
		# 		<endip>
		# 			addr="192.168.2.127"
		# 		</endip>
		# 	</iprange>
		# 	deptname="Research" #Dept. Name
		# 	domain="lab.example.com"
		# 	isp="Example Networks"
		# 	country=81 #Germany
		# 	state="Bavaria"
		# 	city="Munich"
		# </iprecord>
		</intranet>
		<filetype>
			name="Page Files" 
			extension="htm" "html" "shtm" "shtml" "asp" "aspx" "xml" "xhtml" "xsl" "cfm" "htx" "htmls" "phtml" "jsp" "php" "php3" "wml" "lhtml" "pl" "cgi" "cfm" "acgi" "srch" "qry" 
		</filetype>
		<filetype>
			name="Download Files" 
			extension="exe" "zip" "rar" "pdf" "z" "tar" "tgz" "gz" "lha" "arj" "cab" "bin" "ps" "rpm" "bz" "bz2" "wrl" "bin" "psd" "psp" "dll" "com" "txt" "lng" 
		</filetype>
		<filetype>
			name="Image Files" 
			extension="jpg" "png" "gif" "jpeg" 
		</filetype>
		<filetype>
			name="Video Files" 
			extension="mov" "mpg" "mpeg" "mpe" "avi" "asf" "asx" "wmv" "rm" "qt" "m2v" "m1v" "vob" "flv" 
		</filetype>
		<filetype>
			name="Audio Files" 
			extension="wav" "au" "snd" "mid" "midi" "mp3" "ram" "aiff" "ra" "wma" "mp2" "ac3" "mpa" "vqf" 
		</filetype>
		<filetype>
			name="" 
			extension=
		</filetype>
		<searchengine>
			name="3721" 
			<specification>
				urlid="3721" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="name=" "p=" 
			</specification>
		</searchengine>
		<searchengine>
			name="About" 
			<specification>
				urlid="about" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="terms=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Aladin" 
			<specification>
				urlid="aladin" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="searchtext=" 
			</specification>
		</searchengine>
		<searchengine>
			name="All The Web" 
			<specification>
				urlid="alltheweb" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="q=" "query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="AltaVista" 
			<specification>
				urlid="altavista" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" "kw=" "ss=" 
			</specification>
			<specification>
				urlid="av" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
			<specification>
				urlid="raging" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
			<specification>
				urlid="altavista.digital" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
			<specification>
				urlid="search.altavista" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="AOL" 
			<specification>
				urlid="aol" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="query=" "search=" "s=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Ask Jeeves" 
			<specification>
				urlid="ask" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="ask=" "metaengine=" 
			</specification>
		</searchengine>
		<searchengine>
			name="BaiDu" 
			<specification>
				urlid="baidu" 
				defcodepageid="gb2312" 
				codepageheader="ie=" 
				phraseheader="word=" "wd=" "kw=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Bing" 
			<specification>
				urlid="bing" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="China Search" 
			<specification>
				urlid="chinasearch" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="word=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Clusty.com" 
			<specification>
				urlid="clusty" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="CMPNet" 
			<specification>
				urlid="cmpnet" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="querytext=" 
			</specification>
		</searchengine>
		<searchengine>
			name="CNET" 
			<specification>
				urlid="cnet" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="query=" "what=" "q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Crawler" 
			<specification>
				urlid="crawler" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Cuil" 
			<specification>
				urlid="cuil" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Cyworld" 
			<specification>
				urlid="cyworld" 
				defcodepageid="euc-kr" 
				codepageheader="" 
				phraseheader="query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Daum" 
			<specification>
				urlid="daum" 
				defcodepageid="euc-kr" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Deja News" 
			<specification>
				urlid="deja" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="qry=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Dmoz" 
			<specification>
				urlid="dmoz" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="cat=" "search=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Dogpile" 
			<specification>
				urlid="dogpile" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="eBlast" 
			<specification>
				urlid="eblast" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="searchwd=" 
			</specification>
		</searchengine>
		<searchengine>
			name="EuroSeek" 
			<specification>
				urlid="euroseek" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Excite" 
			<specification>
				urlid="excite" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="search=" "s=" 
			</specification>
		</searchengine>
		<searchengine>
			name="FastSearch" 
			<specification>
				urlid="alltheweb" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="query=" "q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Froogle" 
			<specification>
				urlid="froogle" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Gee-Wiz" 
			<specification>
				urlid="geewiz" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="search=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Google" 
			<specification>
				urlid="google" 
				defcodepageid="utf8" 
				codepageheader="ie=" 
				phraseheader="q=" "as_q=" "query=" "p=" "as_epq" 
			</specification>
			<specification>
				urlid="216.239" 
				defcodepageid="utf8" 
				codepageheader="ie=" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="GoTo" 
			<specification>
				urlid="goto" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="keywords=" 
			</specification>
		</searchengine>
		<searchengine>
			name="HotBot" 
			<specification>
				urlid="hotbot" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="query=" "mt=" "aw0=" 
			</specification>
		</searchengine>
		<searchengine>
			name="iAsk" 
			<specification>
				urlid="iask" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="k=" 
			</specification>
		</searchengine>
		<searchengine>
			name="InfoSeek" 
			<specification>
				urlid="infoseek" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="search=" "qt=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Iwon" 
			<specification>
				urlid="iwon" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="searchfor=" "1b=" "2b=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Live Search" 
			<specification>
				urlid="search.live" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Look Smart" 
			<specification>
				urlid="looksmart" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="key=" "qt=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Lycos" 
			<specification>
				urlid="lycos" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="query=" "keword=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Magellan" 
			<specification>
				urlid="magellan" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="query=" "search=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Mamma" 
			<specification>
				urlid="mamma" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="MetaCrawler" 
			<specification>
				urlid="metacrawler" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="q=" "general=" 
			</specification>
			<specification>
				urlid="go2net" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="general=" 
			</specification>
		</searchengine>
		<searchengine>
			name="MSN" 
			<specification>
				urlid="search.msn" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" "MT=" "string=" 
			</specification>
			<specification>
				urlid="msn" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" "mt=" "qry=" 
			</specification>
		</searchengine>
		<searchengine>
			name="MyStore" 
			<specification>
				urlid="MyStore" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="user_action=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Naver" 
			<specification>
				urlid="naver" 
				defcodepageid="euc-kr" 
				codepageheader="" 
				phraseheader="query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="NetEase" 
			<specification>
				urlid="so.163" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="q=" "key=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Netscape" 
			<specification>
				urlid="netscape" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="query=" "search=" 
			</specification>
			<specification>
				urlid="netcenter" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="NorthernLight" 
			<specification>
				urlid="northernlight" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="qr=" "qt=" "qu=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Overture" 
			<specification>
				urlid="overture" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="Keywords=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Pathfinder" 
			<specification>
				urlid="pathfinder" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="PKU Search" 
			<specification>
				urlid="pku" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="word=" 
			</specification>
		</searchengine>
		<searchengine>
			name="PlanetSearch" 
			<specification>
				urlid="planetsearch" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="text=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Qihoo" 
			<specification>
				urlid="qihoo" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="kw=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Real Names" 
			<specification>
				urlid="realnames" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="realname=" 
			</specification>
		</searchengine>
		<searchengine>
			name="REX Skyline" 
			<specification>
				urlid="skyline" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="terms=" 
			</specification>
		</searchengine>
		<searchengine>
			name="SavvySearch" 
			<specification>
				urlid="savvysearch" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="sortkey=" "q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Scrub the Web" 
			<specification>
				urlid="scrubtheweb" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="keyword=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Search.com" 
			<specification>
				urlid="search.com" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Searchhound" 
			<specification>
				urlid="searchhound" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="quicktext=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Searchopolis" 
			<specification>
				urlid="searchopolis" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="request=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Sina.com.cn" 
			<specification>
				urlid="sina" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="word=" "keywords=" "query=" "_searchkey=" 
			</specification>
			<specification>
				urlid="search.sina" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="key=" "k=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Snap" 
			<specification>
				urlid="snap" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="keyword=" "kw=" "ak0=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Sogou.com" 
			<specification>
				urlid="sogou" 
				defcodepageid="gb2312" 
				codepageheader="ie=" 
				phraseheader="query=" "what=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Sohu.com" 
			<specification>
				urlid="sohu" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="name=" "query=" "key_word=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Soso.com" 
			<specification>
				urlid="soso" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="w=" "word=" 
			</specification>
		</searchengine>
		<searchengine>
			name="SuperShareware" 
			<specification>
				urlid="supershareware" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="s=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Teoma" 
			<specification>
				urlid="teoma" 
				defcodepageid="utf8" 
				codepageheader="" 
				phraseheader="q=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Thunderstone" 
			<specification>
				urlid="thunderstone" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="q=" "arg=" "query=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Tom.com" 
			<specification>
				urlid="search.tom" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="word=" 
			</specification>
		</searchengine>
		<searchengine>
			name="TuCowsSearch" 
			<specification>
				urlid="TuCows" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="word=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Virgilio" 
			<specification>
				urlid="virgilio" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="qs=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Web.de" 
			<specification>
				urlid="suche.web" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="su=" 
			</specification>
		</searchengine>
		<searchengine>
			name="WebCrawler" 
			<specification>
				urlid="webcrawler" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="text=" "searchtext=" "search=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Webtrends Net" 
			<specification>
				urlid="webtrends" 
				defcodepageid="en_us" 
				codepageheader="" 
				phraseheader="tugroup=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Yahoo" 
			<specification>
				urlid="yahoo" 
				defcodepageid="en_us" 
				codepageheader="ei=" 
				phraseheader="p=" "va=" 
			</specification>
			<specification>
				urlid="cn.yahoo" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="keyword=" 
			</specification>
		</searchengine>
		<searchengine>
			name="Zhongsou.com" 
			<specification>
				urlid="zhongsou" 
				defcodepageid="gb2312" 
				codepageheader="" 
				phraseheader="w=" 
			</specification>
		</searchengine>
		<os>
			name="AIX" 
			idstring="AIX" 
		</os>
		<os>
			name="Amiga" 
			idstring="AmigaOS" 
		</os>
		<os>
			name="BeOS" 
			idstring="BEOS" 
		</os>
		<os>
			name="FreeBSD" 
			idstring="FreeBSD" 
		</os>
		<os>
			name="HP Unix" 
			idstring="HP-UX" 
		</os>
		<os>
			name="IRIX" 
			idstring="IRIX" 
		</os>
		<os>
			name="Linux" 
			idstring="Linux" 
		</os>
		<os>
			name="Linux CentOS" 
			idstring="Linux*CentOS" 
		</os>
		<os>
			name="Linux Mandrake" 
			idstring="Linux*Mandrake" 
		</os>
		<os>
			name="Linux Mandriva" 
			idstring="Linux*Mandriva" 
		</os>
		<os>
			name="Linux RedHat" 
			idstring="Linux*Red Hat" "Linux*Red_Hat" "Linux*Red+Hat" 
		</os>
		<os>
			name="Linux Suse" 
			idstring="Linux*Suse" 
		</os>
		<os>
			name="Linux Ubuntu" 
			idstring="Linux*Ubuntu" 
		</os>
		<os>
			name="Mac OS" 
			idstring="Macintosh" "Mac_PowerPC" "Mac_PPC" "Mac_68000" 
		</os>
		<os>
			name="MSN TV (WebTV)" 
			idstring="WebTV" 
		</os>
		<os>
			name="OpenBSD" 
			idstring="OpenBSD" 
		</os>
		<os>
			name="OS/2" 
			idstring="OS/2" 
		</os>
		<os>
			name="OSF1" 
			idstring="OSF1" 
		</os>
		<os>
			name="Sun OS" 
			idstring="SUN" 
		</os>
		<os>
			name="Symbian" 
			idstring="Symbian" 
		</os>
		<os>
			name="Windows 2000" 
			idstring="Windows NT 5.0" 
		</os>
		<os>
			name="Windows 2003" 
			idstring="Windows NT 5.2" 
		</os>
		<os>
			name="Windows 3.x" 
			idstring="Windows 3.1" "Win16" 
		</os>
		<os>
			name="Windows 95" 
			idstring="Windows 95" "Win95" 
		</os>
		<os>
			name="Windows 98" 
			idstring="Windows 98" "Win98" 
		</os>
		<os>
			name="Windows Blackcomb" 
			idstring="Blackcomb" 
		</os>
		<os>
			name="Windows CE" 
			idstring="Windows CE" 
		</os>
		<os>
			name="Windows Longhorn" 
			idstring="Longhorn" 
		</os>
		<os>
			name="Windows ME" 
			idstring="Windows ME" "WinME" "Windows 98; Win 9x 4.90" 
		</os>
		<os>
			name="Windows NT" 
			idstring="Windows NT" "WinNT4" 
		</os>
		<os>
			name="Windows Vista" 
			idstring="Windows NT 6.0" 
		</os>
		<os>
			name="Windows Win32s" 
			idstring="Win32" 
		</os>
		<os>
			name="Windows XP" 
			idstring="Windows NT 5.1" "Windows XP" "WinXP" 
		</os>
		<os>
			name="X Windows" 
			idstring="X Window" 
		</os>
		<browser>
			name="AppleWebKit" 
			idstring="AppleWebKit" 
		</browser>
		<browser>
			name="Avant Browser" 
			idstring="Avant Browser" 
		</browser>
		<browser>
			name="AvantGo" 
			idstring="AvantGo" 
		</browser>
		<browser>
			name="Download Demon/Netzip download manager" 
			idstring="Download Demon" 
		</browser>
		<browser>
			name="Download Express download manager" 
			idstring="Download Express" 
		</browser>
		<browser>
			name="Download Mage download manager" 
			idstring="DnloadMage" 
		</browser>
		<browser>
			name="Download Wonder download manager" 
			idstring="Download Wonder" 
		</browser>
		<browser>
			name="Downloadaccelerator" 
			idstring="DA" 
		</browser>
		<browser>
			name="eCatch offline browser" 
			idstring="eCatch" 
		</browser>
		<browser>
			name="Elinks Unix/Linux text-based browser" 
			idstring="Elinks" 
		</browser>
		<browser>
			name="EMailWolf E-mail collector" 
			idstring="EmailWolf" 
		</browser>
		<browser>
			name="Express Web Pictures image browser" 
			idstring="Express WebPictures" 
		</browser>
		<browser>
			name="FairAd user" 
			idstring="FairAd" 
		</browser>
		<browser>
			name="FileHound download manager" 
			idstring="FileHound" 
		</browser>
		<browser>
			name="Firefox" 
			idstring="Firefox" 
		</browser>
		<browser>
			name="Galeon" 
			idstring="Galeon" 
		</browser>
		<browser>
			name="GetRight download manager" 
			idstring="GetRight" 
		</browser>
		<browser>
			name="GNU file downloader" 
			idstring="Wget" 
		</browser>
		<browser>
			name="Go!Zilla download manager" 
			idstring="Go!Zilla" 
		</browser>
		<browser>
			name="GotIt Web accelerator" 
			idstring="Go-Ahead-Got-It" 
		</browser>
		<browser>
			name="HTTPClient for Linux" 
			idstring="HTTPClient" 
		</browser>
		<browser>
			name="iCab MAC Web browser" 
			idstring="iCab" 
		</browser>
		<browser>
			name="InstallShield DigitalWizard" 
			idstring="InstallShield" 
		</browser>
		<browser>
			name="JetCar/FlashGet download manager" 
			idstring="FlashGet" "JetCar" 
		</browser>
		<browser>
			name="Jobo website downloading program" 
			idstring="JoBo" 
		</browser>
		<browser>
			name="Konqueror" 
			idstring="Konqueror" 
		</browser>
		<browser>
			name="Link checking software via MNi-Net cable TV" 
			idstring="InternetLinkAgent" 
		</browser>
		<browser>
			name="Linkalarm link validation" 
			idstring="LinkAlarm" 
		</browser>
		<browser>
			name="Linkguard link validation" 
			idstring="Linkguard" 
		</browser>
		<browser>
			name="Links SQL directory management program" 
			idstring="gossamer-threads.com" 
		</browser>
		<browser>
			name="Lotus Notes browser" 
			idstring="Lotus-Notes" 
		</browser>
		<browser>
			name="Lynx Browser" 
			idstring="Lynx" 
		</browser>
		<browser>
			name="Mass Downloader download manager" 
			idstring="Mass Downloader" 
		</browser>
		<browser>
			name="Maxthon" 
			idstring="Maxthon" 
		</browser>
		<browser>
			name="Megaproxy user" 
			idstring="megaproxy.com" 
		</browser>
		<browser>
			name="Meta Products Offlinebrowser " 
			idstring="Offline Explorer" 
		</browser>
		<browser>
			name="MS Frontpage" 
			idstring="Frontpage" "FrontPage" 
		</browser>
		<browser>
			name="MyIE" 
			idstring="MyIE" 
		</browser>
		<browser>
			name="NetAnts download manager" 
			idstring="NetAnts" 
		</browser>
		<browser>
			name="Netcraft Web Server Survey" 
			idstring="Netcraft Web Server" 
		</browser>
		<browser>
			name="Netlookout Internet notifier" 
			idstring="NetLookout" 
		</browser>
		<browser>
			name="NetMechanic link checker" 
			idstring="NetMechanic" 
		</browser>
		<browser>
			name="Netprospector metasearch software" 
			idstring="Netprospector" 
		</browser>
		<browser>
			name="Novell Border Manager security suite" 
			idstring="BorderManager" 
		</browser>
		<browser>
			name="OmniWeb Mac browser" 
			idstring="OmniWeb" 
		</browser>
		<browser>
			name="Opera" 
			idstring="Opera" 
		</browser>
		<browser>
			name="PagmIEDownload" 
			idstring="PagmIEDownload" 
		</browser>
		<browser>
			name="Pavuk web downloading program" 
			idstring="pavuk" 
		</browser>
		<browser>
			name="PerMan Surfer" 
			idstring="PerMan Surfer" 
		</browser>
		<browser>
			name="Powermarks bookmark manager" 
			idstring="Powermarks" 
		</browser>
		<browser>
			name="Proxy Server" 
			idstring="Dual Proxy" "MSProxy" "Planet-Share" "Proxy Server" 
		</browser>
		<browser>
			name="Python URL fetcher" 
			idstring="Python" 
		</browser>
		<browser>
			name="RealDownload download manager" 
			idstring="RealDownload" 
		</browser>
		<browser>
			name="Safari" 
			idstring="Safari" 
		</browser>
		<browser>
			name="SiteKiosk public terminal browser" 
			idstring="SiteKiosk" 
		</browser>
		<browser>
			name="Smartdownload download manager" 
			idstring="SmartDownload" 
		</browser>
		<browser>
			name="Snap Home server" 
			idstring="snapserver.com" 
		</browser>
		<browser>
			name="SQ Webscanner Mac download manager" 
			idstring="SQ Webscanner" 
		</browser>
		<browser>
			name="Stamina donwload manager" 
			idstring="Stamina" 
		</browser>
		<browser>
			name="TafWeb link checking program" 
			idstring="LinkProver" 
		</browser>
		<browser>
			name="Targetblaster user link validation" 
			idstring="targetblaster" 
		</browser>
		<browser>
			name="Teleport download manager" 
			idstring="Teleport Pro" 
		</browser>
		<browser>
			name="URL Search+ search software" 
			idstring="Search+" 
		</browser>
		<browser>
			name="Web Bandit personal search software" 
			idstring="webbandit" 
		</browser>
		<browser>
			name="Web Thief Site Grabber" 
			idstring="UtilMind" 
		</browser>
		<browser>
			name="Web Trends link analyzer" 
			idstring="WebTrends" 
		</browser>
		<browser>
			name="WebCapture" 
			idstring="WebCapture" 
		</browser>
		<browser>
			name="WebCollector" 
			idstring="NEWT ActiveX" 
		</browser>
		<browser>
			name="WebCopier offline browser" 
			idstring="WebCopier" 
		</browser>
		<browser>
			name="Webreaper download manager" 
			idstring="WebReaper" 
		</browser>
		<browser>
			name="Webster Pro Web Browser Control Object" 
			idstring="Webster Pro" 
		</browser>
		<browser>
			name="WebTV" 
			idstring="WebTV" 
		</browser>
		<browser>
			name="WebWasher ad filter" 
			idstring="WebWasher" 
		</browser>
		<browser>
			name="WebZip offline browser" 
			idstring="WebZIP" 
		</browser>
		<browser>
			name="Windows HTTP Services" 
			idstring="WinHttpRequest" 
		</browser>
		<browser>
			name="WWWoffle download manager" 
			idstring="WWWOFFLE" 
		</browser>
		<spider>
			name="163BLOG  RSS Spider" 
			idstring="163BLOG" 
		</spider>
		<spider>
			name="A FDSE Spider (xav.com)" 
			idstring="FDSE" 
		</spider>
		<spider>
			name="Aladin.de Spider" 
			idstring="Aladin/3.324" 
		</spider>
		<spider>
			name="Alexa crawler" 
			idstring="alexa.com" 
		</spider>
		<spider>
			name="Alexa Spider" 
			idstring="ia_archiver" 
		</spider>
		<spider>
			name="Allesklar.de Spider" 
			idstring="Allesklar" 
		</spider>
		<spider>
			name="Altavista Spider" 
			idstring="AltaVista" "Scooter" "Mercator" 
		</spider>
		<spider>
			name="AOL Sureseeker search plugin" 
			idstring="sureseeker.com" 
		</spider>
		<spider>
			name="Aport Spider" 
			idstring="Aport" 
		</spider>
		<spider>
			name="Ask Jeeves Spider" 
			idstring="Ask Jeeves" 
		</spider>
		<spider>
			name="ASPSeek search engine software Spider" 
			idstring="ASPSeek" 
		</spider>
		<spider>
			name="BaiDu Spider" 
			idstring="BaiDuSpider" "Baiduspider" 
		</spider>
		<spider>
			name="Bigfoot Spider" 
			idstring="bigfoot.com" 
		</spider>
		<spider>
			name="CazoodleBot Spider" 
			idstring="CazoodleBot" 
		</spider>
		<spider>
			name="Cogent user Spider" 
			idstring="flunky" 
		</spider>
		<spider>
			name="Cuil Twiceler Spider" 
			idstring="twiceler" 
		</spider>
		<spider>
			name="Diggit! Spider" 
			idstring="Digger" 
		</spider>
		<spider>
			name="Direct Hit Robot" 
			idstring="EZResult" 
		</spider>
		<spider>
			name="DMOZ Open Directory link crawler" 
			idstring="loopimprovements" "Robozilla" 
		</spider>
		<spider>
			name="DoCoMo Spider" 
			idstring="DoCoMo" 
		</spider>
		<spider>
			name="Dream Train Internet search Spider" 
			idstring="Internet Ninja" 
		</spider>
		<spider>
			name="Echo.fr crawler" 
			idstring="TrueRobot" 
		</spider>
		<spider>
			name="Echo.fr Spider" 
			idstring="EchO" 
		</spider>
		<spider>
			name="EroCrawler adult search Spider" 
			idstring="EroCrawler" 
		</spider>
		<spider>
			name="Euroseek spider" 
			idstring="euroseek.net" 
		</spider>
		<spider>
			name="Excite Spider" 
			idstring="ArchitextSpider" 
		</spider>
		<spider>
			name="Fast/Alltheweb crawler" 
			idstring="FAST-WebCrawler" "FastCrawler" 
		</spider>
		<spider>
			name="Findsame / Digital-Integrity Spider" 
			idstring="DIIbot" 
		</spider>
		<spider>
			name="Fireball Spider" 
			idstring="KIT-Fireball" 
		</spider>
		<spider>
			name="Fireflysearch.com Spider" 
			idstring="Firefly" 
		</spider>
		<spider>
			name="Galaxy Spider" 
			idstring="galaxy.com" 
		</spider>
		<spider>
			name="Gigabot Spider" 
			idstring="Gigabot" 
		</spider>
		<spider>
			name="Google image crawler" 
			idstring="Googlebot-Image" 
		</spider>
		<spider>
			name="Google Spider" 
			idstring="Googlebot/" 
		</spider>
		<spider>
			name="Google WAP Spider" 
			idstring="WAPToolkit/1.2 googlebot" 
		</spider>
		<spider>
			name="Gseek Spider" 
			idstring="LEIA" 
		</spider>
		<spider>
			name="HomePageSearch Spider" 
			idstring="HomePageSearch" 
		</spider>
		<spider>
			name="Indonesia Interactive Web-portal Spider" 
			idstring="Indonesia Interactive" 
		</spider>
		<spider>
			name="Infoseek Spider" 
			idstring="InfoSeek" "Ultraseek" 
		</spider>
		<spider>
			name="Inktomi ( Hotbot, Snap etc.) Spider" 
			idstring="BSDSeek" "Inktomi" "inktomi" 
		</spider>
		<spider>
			name="Inria Spider" 
			idstring="inria.fr" "inrialpes.fr" 
		</spider>
		<spider>
			name="Internetseer Web site monitoring Spider" 
			idstring="InternetSeer" "OliverPerry" "internetseer" 
		</spider>
		<spider>
			name="IRL ramBot Spider" 
			idstring="ramBot" 
		</spider>
		<spider>
			name="Kenjin Spider" 
			idstring="Kenjin" 
		</spider>
		<spider>
			name="Korea Telecom Search Spider" 
			idstring="NABOT" "nabot" "kt.co.kr" 
		</spider>
		<spider>
			name="Lexibot (exMataHari) search software Spider" 
			idstring="LexiBot" "Mata Hari" 
		</spider>
		<spider>
			name="Links2Go Spider" 
			idstring="Links2Go" 
		</spider>
		<spider>
			name="LookSmart.com Spider" 
			idstring="looksmart.com" 
		</spider>
		<spider>
			name="Lycos spider" 
			idstring="Lycos" 
		</spider>
		<spider>
			name="Media Find crawler" 
			idstring="MediaCrawler" 
		</spider>
		<spider>
			name="Media Search Spider" 
			idstring="MediaSearch" 
		</spider>
		<spider>
			name="MSIECrawler" 
			idstring="MSIECrawler" 
		</spider>
		<spider>
			name="MSN Spider" 
			idstring="msnbot" 
		</spider>
		<spider>
			name="NEC Spider" 
			idstring="NEC" 
		</spider>
		<spider>
			name="Northernlight Spider" 
			idstring="Gulliver" 
		</spider>
		<spider>
			name="NTT Directory Spider" 
			idstring="nttdirectory" 
		</spider>
		<spider>
			name="Openfind bot" 
			idstring="Openfind" 
		</spider>
		<spider>
			name="OpenPortal4U Spider" 
			idstring="DigOut4U" 
		</spider>
		<spider>
			name="OpenText crawler" 
			idstring="OpenTextSiteCrawler" 
		</spider>
		<spider>
			name="PSbot Spider" 
			idstring="psbot" 
		</spider>
		<spider>
			name="Search4free Spider" 
			idstring="lwp-trivial" 
		</spider>
		<spider>
			name="Seed Search Spider" 
			idstring="GAIS Robot" 
		</spider>
		<spider>
			name="Singingfish.com asterias Spider" 
			idstring="asterias" 
		</spider>
		<spider>
			name="Sogou Spider" 
			idstring="Sogou" "sogou" 
		</spider>
		<spider>
			name="Speedy Spider" 
			idstring="Speedy" 
		</spider>
		<spider>
			name="Supersnooper Spider" 
			idstring="SuperSnooper" 
		</spider>
		<spider>
			name="Voila.fr Spider" 
			idstring="KE_" 
		</spider>
		<spider>
			name="VOILA.fr Spider" 
			idstring="VoilaBot" 
		</spider>
		<spider>
			name="W3C HTML-Code Validator" 
			idstring="W3C_Validator" 
		</spider>
		<spider>
			name="Web.de Spider" 
			idstring="obot" "QXW03018" 
		</spider>
		<spider>
			name="WhatUSeek / Chubba Spider" 
			idstring="whatUseek" 
		</spider>
		<spider>
			name="Wholeweb Spider" 
			idstring="wholeweb" 
		</spider>
		<spider>
			name="Wisenut Spider" 
			idstring="ZyBorg" 
		</spider>
		<spider>
			name="Wisewire domain checker" 
			idstring="WiseWire" 
		</spider>
		<spider>
			name="Yahoo Spider" 
			idstring="Yahoo! Slurp" 
		</spider>
		<spider>
			name="Yahoo-MMCrawler" 
			idstring="Yahoo-MMCrawler" 
		</spider>
		<spider>
			name="YodaoBot Spider" 
			idstring="YodaoBot" 
		</spider>
		<spider>
			name="Zeus Spider" 
			idstring="zeus" 
		</spider>
		<serverattack>
			name="Possible Code Red Attack" 
			idstring="default.ida" "/null.idq" 
		</serverattack>
		<serverattack>
			name="Possible Nimda Attack" 
			idstring="cmd.exe" "root.exe" 
		</serverattack>
		<serverattack>
			name="Possible NSIISlog.DLL Remote Buffer Overflow Attack" 
			idstring="/nsiislog.dll" "/sumthin" 
		</serverattack>
		sessionlength=30
		showseinreferrer=0
		ignoreinternalreferrer=1
		cachepagetitle=1
		cachepagetitledays=30
		cachepagetitlecount=1000
		defaultcharset="English" 
		<charset2localid>
			charset="DOS-720" 
			localid="ar_AE.iso88596" 
		</charset2localid>
		<charset2localid>
			charset="asmo-708" 
			localid="ar_AE.iso88596" 
		</charset2localid>
		<charset2localid>
			charset="big5" 
			localid="zh_TW.big5" 
		</charset2localid>
		<charset2localid>
			charset="cp866" 
			localid="ru_RU.iso88595" 
		</charset2localid>
		<charset2localid>
			charset="dos-862" 
			localid="hebrew" 
		</charset2localid>
		<charset2localid>
			charset="euc-cn" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="euc-jp" 
			localid="ja_JP.eucjp" 
		</charset2localid>
		<charset2localid>
			charset="euc-kr" 
			localid="korean.euc" 
		</charset2localid>
		<charset2localid>
			charset="euc_cn" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="euc_kr" 
			localid="korean.euc" 
		</charset2localid>
		<charset2localid>
			charset="gb" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="gb2312" 
			localid="zh_CN.gb2312" 
		</charset2localid>
		<charset2localid>
			charset="gbk" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="hz-gb-2312" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="hz_gb_2312" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="ibm775" 
			localid="lt_LT" 
		</charset2localid>
		<charset2localid>
			charset="ibm852" 
			localid="cs_CZ.iso88592" 
		</charset2localid>
		<charset2localid>
			charset="iso-2022-jp" 
			localid="ja_JP.eucjp" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-1" 
			localid="en_US.iso88591" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-2" 
			localid="cs_CZ.iso88592" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-3" 
			localid="mt_MT.iso88593" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-4" 
			localid="lt_LT" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-5" 
			localid="ru_RU.iso88595" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-6" 
			localid="ar_AE.iso88596" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-7" 
			localid="greek" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-8" 
			localid="he_IL.iso88598" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-8-i" 
			localid="he_IL.iso88598" 
		</charset2localid>
		<charset2localid>
			charset="iso-8859-9" 
			localid="tr_TR.iso88599" 
		</charset2localid>
		<charset2localid>
			charset="iso-88591" 
			localid="en_US.iso88591" 
		</charset2localid>
		<charset2localid>
			charset="iso-88592" 
			localid="cs_CZ.iso88592" 
		</charset2localid>
		<charset2localid>
			charset="iso-88593" 
			localid="mt_MT.iso88593" 
		</charset2localid>
		<charset2localid>
			charset="iso-88594" 
			localid="lt_LT" 
		</charset2localid>
		<charset2localid>
			charset="iso-88595" 
			localid="ru_RU.iso88595" 
		</charset2localid>
		<charset2localid>
			charset="iso-88596" 
			localid="ar_AE.iso88596" 
		</charset2localid>
		<charset2localid>
			charset="iso-88597" 
			localid="greek" 
		</charset2localid>
		<charset2localid>
			charset="iso-88598" 
			localid="he_IL.iso88598" 
		</charset2localid>
		<charset2localid>
			charset="iso-88598i" 
			localid="he_IL.iso88598" 
		</charset2localid>
		<charset2localid>
			charset="iso-88599" 
			localid="tr_TR.iso88599" 
		</charset2localid>
		<charset2localid>
			charset="iso88591" 
			localid="en_US.iso88591" 
		</charset2localid>
		<charset2localid>
			charset="iso88592" 
			localid="cs_CZ.iso88592" 
		</charset2localid>
		<charset2localid>
			charset="iso88593" 
			localid="mt_MT.iso88593" 
		</charset2localid>
		<charset2localid>
			charset="iso88594" 
			localid="lt_LT" 
		</charset2localid>
		<charset2localid>
			charset="iso88595" 
			localid="ru_RU.iso88595" 
		</charset2localid>
		<charset2localid>
			charset="iso88596" 
			localid="ar_AE.iso88596" 
		</charset2localid>
		<charset2localid>
			charset="iso88597" 
			localid="greek" 
		</charset2localid>
		<charset2localid>
			charset="iso88598" 
			localid="he_IL.iso88598" 
		</charset2localid>
		<charset2localid>
			charset="iso88598i" 
			localid="he_IL.iso88598" 
		</charset2localid>
		<charset2localid>
			charset="iso88599" 
			localid="tr_TR.iso88599" 
		</charset2localid>
		<charset2localid>
			charset="koi8-r" 
			localid="ru_RU.koi8r" 
		</charset2localid>
		<charset2localid>
			charset="koi8-ru" 
			localid="ru_RU.koi8r" 
		</charset2localid>
		<charset2localid>
			charset="koi8_r" 
			localid="ru_RU.koi8r" 
		</charset2localid>
		<charset2localid>
			charset="koi8_ru" 
			localid="ru_RU.koi8r" 
		</charset2localid>
		<charset2localid>
			charset="shift-jis" 
			localid="ja_JP.ujis" 
		</charset2localid>
		<charset2localid>
			charset="shift_jis" 
			localid="ja_JP.ujis" 
		</charset2localid>
		<charset2localid>
			charset="utf-8" 
			localid="utf8" 
		</charset2localid>
		<charset2localid>
			charset="utf8" 
			localid="utf8" 
		</charset2localid>
		<charset2localid>
			charset="utf_8" 
			localid="utf8" 
		</charset2localid>
		<charset2localid>
			charset="windows-1250" 
			localid="cs_CZ.iso88592" 
		</charset2localid>
		<charset2localid>
			charset="windows-1251" 
			localid="sr_YU@cyrillic" 
		</charset2localid>
		<charset2localid>
			charset="windows-1252" 
			localid="en_US.iso88591" 
		</charset2localid>
		<charset2localid>
			charset="windows-1253" 
			localid="greek" 
		</charset2localid>
		<charset2localid>
			charset="windows-1254" 
			localid="turkish" 
		</charset2localid>
		<charset2localid>
			charset="windows-1255" 
			localid="hebrew" 
		</charset2localid>
		<charset2localid>
			charset="windows-1256" 
			localid="ar_AE.iso88596" 
		</charset2localid>
		<charset2localid>
			charset="windows-1257" 
			localid="lt_LT.iso885913" 
		</charset2localid>
		<charset2localid>
			charset="windows-1258" 
			localid="vi_VN" 
		</charset2localid>
		<charset2localid>
			charset="windows-874" 
			localid="thai" 
		</charset2localid>
		<charset2localid>
			charset="x-euc" 
			localid="ja_JP.eucjp" 
		</charset2localid>
		<charset2localid>
			charset="x-mac-arabic" 
			localid="ar_AE.iso88596" 
		</charset2localid>
		<charset2localid>
			charset="x-mac-chinesesimp" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="x_mac_arabic" 
			localid="ar_AE.iso88596" 
		</charset2localid>
		<charset2localid>
			charset="x_mac_chinesesimp" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="zh-cn" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="zh-cn.gb2312" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="zh_TW.Big5" 
			localid="zh_TW.big5" 
		</charset2localid>
		<charset2localid>
			charset="zh_cn" 
			localid="zh_CN.GBK" 
		</charset2localid>
		<charset2localid>
			charset="zh_cn.gb2312" 
			localid="zh_CN.GBK" 
		</charset2localid>
	</option>
	<sysid>
		idcount=144
	</sysid>
